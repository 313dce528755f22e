#include "canvas/spatial_index.h"

#include <algorithm>
#include <limits>

namespace canvas {

SpatialIndex::SpatialIndex(std::size_t block_size, unsigned max_level)
    : block_size_(std::max<std::size_t>(block_size, 16)), max_level_(max_level) {}

SpatialIndex::~SpatialIndex() = default;

namespace {
constexpr std::int32_t kNearMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t kNearMax = std::numeric_limits<std::int16_t>::max();
}  // namespace

bool SpatialIndex::near(const IBox& b) {
    return b.x0 >= kNearMin && b.y0 >= kNearMin && b.x1 <= kNearMax && b.y1 <= kNearMax;
}

SpatialIndex::BBox<SpatialIndex::Near> SpatialIndex::near_box(const IBox& b) {
    return {{Near(b.x0), Near(b.y0)}, {Near(b.x1), Near(b.y1)}};
}

SpatialIndex::BBox<std::int32_t> SpatialIndex::far_box(const IBox& b) {
    return {{b.x0, b.y0}, {b.x1, b.y1}};
}

std::optional<SpatialIndex::BBox<SpatialIndex::Near>> SpatialIndex::near_query(const IBox& q) {
    if (q.x1 < kNearMin || q.y1 < kNearMin || q.x0 > kNearMax || q.y0 > kNearMax)
        return std::nullopt;
    auto cut = [](std::int32_t v) { return std::clamp(v, kNearMin, kNearMax); };
    return near_box({cut(q.x0), cut(q.y0), cut(q.x1), cut(q.y1)});
}

std::size_t SpatialIndex::size() const {
    std::size_t n = far_.size();
    for (const auto& b : blocks_)
        n += b->tree.size();
    return n;
}

void SpatialIndex::clear() {
    blocks_.clear();
    far_.clear();
    top_key_ = 0;
}

std::size_t SpatialIndex::block_of(std::uint64_t order) const {
    // The last block whose range starts at or below the key. The bottom block takes every
    // key below the next block's start, also keys below its own.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), order,
                                     [](std::uint64_t o, const auto& b) { return o < b->lo; });
    return it == blocks_.begin() ? 0 : std::size_t(it - blocks_.begin()) - 1;
}

void SpatialIndex::join(std::size_t i, unsigned level) {
    Block& keep = *blocks_[i];
    const Block& gone = *blocks_[i + 1];
    std::vector<Entry> entries;
    entries.reserve(keep.tree.size() + gone.tree.size());
    entries.insert(entries.end(), keep.tree.begin(), keep.tree.end());
    entries.insert(entries.end(), gone.tree.begin(), gone.tree.end());
    keep.tree = Tree(entries.begin(), entries.end());
    keep.level = level;
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(i + 1));
}

// After a block is sealed, the highest pair of sealed neighbours of one level merges. One
// merge at a time keeps the work done on any one insertion to at most one block of the
// largest size; the blocks still come out in the sizes of a binary count.
void SpatialIndex::merge_sealed() {
    const std::size_t sealed = blocks_.size() - 1;  // the top block still fills
    for (std::size_t j = sealed; j-- > 1;) {
        const unsigned level = blocks_[j]->level;
        if (level < max_level_ && blocks_[j - 1]->level == level) {
            join(j - 1, level + 1);
            return;
        }
    }
}

void SpatialIndex::insert(std::uint32_t slot, std::uint64_t order, const IBox& box) {
    if (!near(box)) {
        far_.insert(FarEntry{far_box(box), slot});
        return;
    }
    if (blocks_.empty()) blocks_.push_back(std::make_unique<Block>(Block{order, 0, Tree()}));
    std::size_t i = block_of(order);
    const bool above_all = order > top_key_;
    if (above_all) top_key_ = order;
    if (i + 1 == blocks_.size() && above_all && blocks_[i]->tree.size() >= block_size_) {
        Block& top = *blocks_[i];
        // A tree built from its entries in one go is packed full and sorted well, which
        // makes a block about half the size it has while it grows, and its queries cheaper.
        const std::vector<Entry> entries(top.tree.begin(), top.tree.end());
        top.tree = Tree(entries.begin(), entries.end());
        blocks_.push_back(std::make_unique<Block>(Block{order, 0, Tree()}));
        merge_sealed();
        i = blocks_.size() - 1;
    }
    blocks_[i]->tree.insert(Entry{near_box(box), slot});
}

void SpatialIndex::remove(std::uint32_t slot, std::uint64_t order, const IBox& box) {
    if (!near(box)) {
        far_.remove(FarEntry{far_box(box), slot});
        return;
    }
    if (blocks_.empty()) return;
    const std::size_t i = block_of(order);
    blocks_[i]->tree.remove(Entry{near_box(box), slot});
    merge_if_sparse(i);
}

// Raising items empties the blocks they came from. A block that has kept few of its items
// joins a neighbour, so that the number of blocks follows the number of items. The top
// block, which takes the new items, stays as it is.
void SpatialIndex::merge_if_sparse(std::size_t i) {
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

}  // namespace canvas
