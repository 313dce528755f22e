#include "canvas/spatial_index.h"

#include <algorithm>
#include <iterator>

namespace canvas {

SpatialIndex::SpatialIndex(std::size_t block_size)
    : block_size_(std::max<std::size_t>(block_size, 16)) {}

SpatialIndex::~SpatialIndex() = default;

SpatialIndex::Entry SpatialIndex::entry(std::uint32_t slot, const IBox& b) {
    return {BBox(BPoint(b.x0, b.y0), BPoint(b.x1, b.y1)), slot};
}

std::size_t SpatialIndex::size() const {
    std::size_t n = 0;
    for (const auto& b : blocks_)
        n += b->tree.size();
    return n;
}

std::size_t SpatialIndex::block_of(std::uint64_t order) const {
    // The last block whose range starts at or below the key. The bottom block takes every
    // key below the next block's start, also keys below its own.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), order,
                                     [](std::uint64_t o, const auto& b) { return o < b->lo; });
    return it == blocks_.begin() ? 0 : std::size_t(it - blocks_.begin()) - 1;
}

// A tree built from its entries in one go is packed full and sorted well, which makes a
// block about half the size it has while it grows, and its queries cheaper.
void SpatialIndex::repack(Block& b) {
    std::vector<Entry> entries(b.tree.begin(), b.tree.end());
    b.tree = Tree(entries.begin(), entries.end());
}

void SpatialIndex::insert(std::uint32_t slot, std::uint64_t order, const IBox& box) {
    if (blocks_.empty()) blocks_.push_back(std::make_unique<Block>(Block{order, Tree()}));
    std::size_t i = block_of(order);
    const bool above_all = order > top_key_;
    if (above_all) top_key_ = order;
    if (i + 1 == blocks_.size() && above_all && blocks_[i]->tree.size() >= block_size_) {
        repack(*blocks_[i]);
        blocks_.push_back(std::make_unique<Block>(Block{order, Tree()}));
        ++i;
    }
    blocks_[i]->tree.insert(entry(slot, box));
}

void SpatialIndex::remove(std::uint32_t slot, std::uint64_t order, const IBox& box) {
    if (blocks_.empty()) return;
    const std::size_t i = block_of(order);
    blocks_[i]->tree.remove(entry(slot, box));
    merge_if_sparse(i);
}

// Raising items empties the blocks they came from. A block that has kept few of its items
// joins a neighbour, so that the number of blocks follows the number of items. The top
// block, which takes the new items, stays as it is.
void SpatialIndex::merge_if_sparse(std::size_t i) {
    if (i + 1 >= blocks_.size() || blocks_[i]->tree.size() >= block_size_ / 8) return;
    // The bottom block joins the one above it; any other joins the one below. The joined
    // block covers both key ranges, which are neighbours.
    const std::size_t lower = i == 0 ? 0 : i - 1, upper = lower + 1;
    if (upper + 1 >= blocks_.size() && i == 0) return;  // would join the top block
    Block& keep = *blocks_[lower];
    Block& gone = *blocks_[upper];
    if (keep.tree.size() + gone.tree.size() > block_size_ + block_size_ / 8) return;
    for (const Entry& e : gone.tree)
        keep.tree.insert(e);
    repack(keep);
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(upper));
}

void SpatialIndex::clear() {
    blocks_.clear();
    top_key_ = 0;
}

}  // namespace canvas
