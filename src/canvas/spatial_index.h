#pragma once

// Private to the canvas library: only its own sources and the index's test include this
// header, so that Boost.Geometry's R-tree is compiled there alone and not in every file
// that includes the surface. The queries stay templates here, inlined into the surface's.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace canvas {

// A box of whole cells, closed on every side: cell k spans k - 1/2 to k + 1/2 (see the
// surface, which chooses them).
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
// which is why the partition by order sits on top of it.
//
// The blocks keep their boxes in 16-bit coordinates, which makes an entry 12 bytes instead
// of 20; what a user sees of the canvas lies well within them. The few items whose boxes
// reach beyond them, dragged far off, lie in one tree of their own with 32-bit boxes.
class SpatialIndex {
  public:
    // Blocks hold block_size items when sealed and grow by merging up to
    // block_size << max_level. A merge builds the joined block anew, in the insertion
    // that seals a block, so the largest size bounds the pause of one insertion: the worst
    // of a million insertions took some 3 ms with blocks of at most 16,384 items, against
    // 12 ms with 65,536, while a region query over a million items still asks only some
    // sixty blocks.
    explicit SpatialIndex(std::size_t block_size = 4096, unsigned max_level = 2);
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;
    ~SpatialIndex();

    // Adds an item under its stacking key. A key above every key seen so far may open a new
    // block once the top block is full.
    void insert(std::uint32_t slot, std::uint64_t order, const IBox& box);
    // Takes an item out; the key and box must be the ones it was inserted with.
    void remove(std::uint32_t slot, std::uint64_t order, const IBox& box);
    void clear();

    // Calls visit(slot) for every item whose box meets the query box, block by block from
    // the top of the stacking order; after each block that produced candidates,
    // block_done() says whether to stop. The items far off, which belong to no block, are
    // visited after the blocks, whatever their keys.
    template <class Visit, class BlockDone>
    void top_down(const IBox& query, Visit&& visit, BlockDone&& block_done) const;
    // The two halves of top_down: the blocks alone, and the items far off alone. After each
    // block that produced candidates, next(query) may narrow the query box for the blocks
    // below and says whether to go on.
    template <class Visit, class Next>
    void blocks_top_down(IBox query, Visit&& visit, Next&& next) const;
    template <class Visit>
    void far_items(const IBox& query, Visit&& visit) const;
    // Calls visit(slot) for every item whose box meets the query box.
    template <class Visit>
    void all(const IBox& query, Visit&& visit) const;

    std::size_t blocks() const { return blocks_.size(); }
    std::size_t size() const;

  private:
    template <class C>
    using BPoint = boost::geometry::model::point<C, 2, boost::geometry::cs::cartesian>;
    template <class C>
    using BBox = boost::geometry::model::box<BPoint<C>>;
    using Near = std::int16_t;
    using Entry = std::pair<BBox<Near>, std::uint32_t>;
    // Nodes of up to 24 entries: on a freehand drawing's mix they gave quicker queries than
    // 16 or 32, and a packed block takes 19 bytes an entry against 20 with 16. Entries go in
    // one at a time only into the top block, which is packed anew when it is sealed, and
    // into the block of an item put back after a drag; there a node that overflows is split
    // the linear way, which looks at each entry once, where the quadratic way looks at
    // every pair: its splits made the slowest freehand motions some twice the median.
    using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::linear<24>>;
    using FarEntry = std::pair<BBox<std::int32_t>, std::uint32_t>;
    using FarTree = boost::geometry::index::rtree<FarEntry, boost::geometry::index::quadratic<16>>;

    // A block holds the items whose keys lie from its `lo` up to the next block's. Its
    // level says how many merges of sealed blocks it stands for.
    struct Block {
        std::uint64_t lo;
        unsigned level;
        Tree tree;
    };

    static bool near(const IBox& b);
    static BBox<Near> near_box(const IBox& b);
    static BBox<std::int32_t> far_box(const IBox& b);
    // The query box cut to the blocks' range, or nothing when it lies outside that range,
    // which leaves the answers unchanged, as every box in a block lies within the range.
    static std::optional<BBox<Near>> near_query(const IBox& q);
    // Calls visit(slot) for every entry of the tree whose box meets the query box, and
    // gives their number.
    template <class T, class B, class Visit>
    static std::size_t query(const T& tree, const B& box, Visit& visit);
    std::size_t block_of(std::uint64_t order) const;
    // Builds one packed block of the blocks i and i + 1 in its place.
    void join(std::size_t i, unsigned level);
    void merge_sealed();
    void merge_if_sparse(std::size_t i);

    std::size_t block_size_;
    unsigned max_level_;
    std::vector<std::unique_ptr<Block>> blocks_;  // ordered by lo
    FarTree far_;
    std::uint64_t top_key_ = 0;  // the highest key inserted so far
};

template <class T, class B, class Visit>
std::size_t SpatialIndex::query(const T& tree, const B& box, Visit& visit) {
    return tree.query(
        boost::geometry::index::intersects(box),
        boost::make_function_output_iterator([&](const auto& e) { visit(e.second); }));
}

template <class Visit, class Next>
void SpatialIndex::blocks_top_down(IBox q, Visit&& visit, Next&& next) const {
    std::optional<BBox<Near>> cut = near_query(q);
    for (std::size_t i = blocks_.size(); cut && i-- > 0;) {
        if (!query(blocks_[i]->tree, *cut, visit)) continue;
        if (!next(q)) break;
        cut = near_query(q);
    }
}

template <class Visit>
void SpatialIndex::far_items(const IBox& q, Visit&& visit) const {
    query(far_, far_box(q), visit);
}

template <class Visit, class BlockDone>
void SpatialIndex::top_down(const IBox& q, Visit&& visit, BlockDone&& block_done) const {
    blocks_top_down(q, visit, [&](IBox&) { return !block_done(); });
    far_items(q, visit);
}

template <class Visit>
void SpatialIndex::all(const IBox& q, Visit&& visit) const {
    if (const std::optional<BBox<Near>> cut = near_query(q)) {
        for (const auto& b : blocks_)
            query(b->tree, *cut, visit);
    }
    query(far_, far_box(q), visit);
}

}  // namespace canvas
