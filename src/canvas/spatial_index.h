#pragma once

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace canvas {

// A box in whole canvas pixels, closed on every side.
struct IBox {
    std::int32_t x0, y0, x1, y1;
};

// Where items lie, partitioned by stacking order.
//
// A drawing's items are mostly small strokes lying under large shapes, so a point is
// covered by hundreds of items' boxes once a drawing is large, and a plain spatial index
// has to look at all of them to find the topmost. Here the items are cut into blocks of
// consecutive stacking keys, each with its own R-tree. The topmost item near a point is
// searched block by block from the top, and the first block that holds a hit holds the
// answer, so the search stops after a block or two however large the drawing is.
//
// Region queries ask every block, so there must be few. New items fill a small block on
// top; a full one is sealed, and two sealed neighbours of the same level merge into one
// of twice the size, up to a largest size. The blocks near the top, where the search for
// the topmost item ends, stay small; the many items below lie in few large blocks.
//
// Boost's R-tree gives the spatial part. It cannot carry the stacking order in its nodes,
// which is why the partition by order sits on top of it. The index asks box_of(slot) for
// an item's box as it puts the item in and as it takes it out, so the box must not change
// while the item is indexed: take the item out first, change it, then put it back.
template <class BoxOf>
class SpatialIndex {
  public:
    // Blocks hold block_size items when sealed and grow by merging up to
    // block_size << max_level.
    explicit SpatialIndex(BoxOf box_of, std::size_t block_size = 4096, unsigned max_level = 4)
        : box_of_(std::move(box_of)),
          block_size_(std::max<std::size_t>(block_size, 16)),
          max_level_(max_level) {}
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Adds an item under its stacking key. A key above every key seen so far may open a new
    // block once the top block is full.
    void insert(std::uint32_t slot, std::uint64_t order);
    // Takes an item out; its key must be the one it was inserted with, and its box as it was.
    void remove(std::uint32_t slot, std::uint64_t order);
    void clear() {
        blocks_.clear();
        top_key_ = 0;
    }

    // Calls visit(slot) for every item whose box meets the query box, block by block from
    // the top of the stacking order; after each block that produced candidates,
    // block_done() says whether to stop.
    template <class Visit, class BlockDone>
    void top_down(const IBox& query, Visit&& visit, BlockDone&& block_done) const;
    // Calls visit(slot) for every item whose box meets the query box.
    template <class Visit>
    void all(const IBox& query, Visit&& visit) const;

    std::size_t blocks() const { return blocks_.size(); }
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& b : blocks_)
            n += b->tree.size();
        return n;
    }

  private:
    using BPoint = boost::geometry::model::point<std::int32_t, 2, boost::geometry::cs::cartesian>;
    using BBox = boost::geometry::model::box<BPoint>;
    using Entry = std::pair<BBox, std::uint32_t>;
    using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16>>;

    // A block holds the items whose keys lie from its `lo` up to the next block's. Its
    // level says how many merges of sealed blocks it stands for.
    struct Block {
        std::uint64_t lo;
        unsigned level;
        Tree tree;
    };

    static BBox bbox(const IBox& q) { return BBox(BPoint(q.x0, q.y0), BPoint(q.x1, q.y1)); }
    Entry entry(std::uint32_t slot) const { return {bbox(box_of_(slot)), slot}; }
    // A tree built from its entries in one go is packed full and sorted well, which makes a
    // block about half the size it has while it grows, and its queries cheaper.
    static void pack(Tree& tree, const std::vector<Entry>& entries) {
        tree = Tree(entries.begin(), entries.end());
    }
    static std::unique_ptr<Block> fresh(std::uint64_t lo) {
        return std::make_unique<Block>(Block{lo, 0, Tree()});
    }
    std::size_t block_of(std::uint64_t order) const;
    // Builds one packed block of the blocks i and i + 1 in its place.
    void join(std::size_t i, unsigned level);
    void merge_sealed();
    void merge_if_sparse(std::size_t i);

    BoxOf box_of_;
    std::size_t block_size_;
    unsigned max_level_;
    std::vector<std::unique_ptr<Block>> blocks_;  // ordered by lo
    std::uint64_t top_key_ = 0;                   // the highest key inserted so far
};

template <class BoxOf>
std::size_t SpatialIndex<BoxOf>::block_of(std::uint64_t order) const {
    // The last block whose range starts at or below the key. The bottom block takes every
    // key below the next block's start, also keys below its own.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), order,
                                     [](std::uint64_t o, const auto& b) { return o < b->lo; });
    return it == blocks_.begin() ? 0 : std::size_t(it - blocks_.begin()) - 1;
}

template <class BoxOf>
void SpatialIndex<BoxOf>::join(std::size_t i, unsigned level) {
    Block& keep = *blocks_[i];
    const Block& gone = *blocks_[i + 1];
    std::vector<Entry> entries;
    entries.reserve(keep.tree.size() + gone.tree.size());
    entries.insert(entries.end(), keep.tree.begin(), keep.tree.end());
    entries.insert(entries.end(), gone.tree.begin(), gone.tree.end());
    pack(keep.tree, entries);
    keep.level = level;
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(i + 1));
}

// After a block is sealed, the highest pair of sealed neighbours of one level merges. One
// merge at a time keeps the work done on any one insertion to at most one block of the
// largest size; the blocks still come out in the sizes of a binary count.
template <class BoxOf>
void SpatialIndex<BoxOf>::merge_sealed() {
    const std::size_t sealed = blocks_.size() - 1;  // the top block still fills
    for (std::size_t j = sealed; j-- > 1;) {
        const unsigned level = blocks_[j]->level;
        if (level < max_level_ && blocks_[j - 1]->level == level) {
            join(j - 1, level + 1);
            return;
        }
    }
}

template <class BoxOf>
void SpatialIndex<BoxOf>::insert(std::uint32_t slot, std::uint64_t order) {
    if (blocks_.empty()) blocks_.push_back(fresh(order));
    std::size_t i = block_of(order);
    const bool above_all = order > top_key_;
    if (above_all) top_key_ = order;
    if (i + 1 == blocks_.size() && above_all && blocks_[i]->tree.size() >= block_size_) {
        Block& top = *blocks_[i];
        std::vector<Entry> entries(top.tree.begin(), top.tree.end());
        pack(top.tree, entries);
        blocks_.push_back(fresh(order));
        merge_sealed();
        i = blocks_.size() - 1;
    }
    blocks_[i]->tree.insert(entry(slot));
}

template <class BoxOf>
void SpatialIndex<BoxOf>::remove(std::uint32_t slot, std::uint64_t order) {
    if (blocks_.empty()) return;
    const std::size_t i = block_of(order);
    blocks_[i]->tree.remove(entry(slot));
    merge_if_sparse(i);
}

// Raising items empties the blocks they came from. A block that has kept few of its items
// joins a neighbour, so that the number of blocks follows the number of items. The top
// block, which takes the new items, stays as it is.
template <class BoxOf>
void SpatialIndex<BoxOf>::merge_if_sparse(std::size_t i) {
    if (i + 1 >= blocks_.size()) return;
    const std::size_t full = block_size_ << blocks_[i]->level;
    if (blocks_[i]->tree.size() >= full / 8) return;
    // The bottom block joins the one above it; any other joins the one below. The joined
    // block covers both key ranges, which are neighbours.
    const std::size_t lower = i == 0 ? 0 : i - 1, upper = lower + 1;
    if (upper + 1 >= blocks_.size() && i == 0) return;  // would join the top block
    const std::size_t joined = blocks_[lower]->tree.size() + blocks_[upper]->tree.size();
    if (joined > (block_size_ << max_level_) + block_size_ / 8) return;
    unsigned level = 0;
    while (level < max_level_ && (block_size_ << level) < joined)
        ++level;
    join(lower, level);
}

template <class BoxOf>
template <class Visit, class BlockDone>
void SpatialIndex<BoxOf>::top_down(const IBox& q, Visit&& visit, BlockDone&& block_done) const {
    const BBox query = bbox(q);
    for (std::size_t i = blocks_.size(); i-- > 0;) {
        const std::size_t found = blocks_[i]->tree.query(
            boost::geometry::index::intersects(query),
            boost::make_function_output_iterator([&](const Entry& e) { visit(e.second); }));
        if (found && block_done()) return;
    }
}

template <class BoxOf>
template <class Visit>
void SpatialIndex<BoxOf>::all(const IBox& q, Visit&& visit) const {
    const BBox query = bbox(q);
    for (const auto& b : blocks_) {
        b->tree.query(
            boost::geometry::index::intersects(query),
            boost::make_function_output_iterator([&](const Entry& e) { visit(e.second); }));
    }
}

}  // namespace canvas
