/*
 * Answers each question by walking a vector of items in stacking order, which makes it a plain
 * reference for the indexed peers. An item carries its index with it, because raising changes its
 * place in the vector. Text extents are measured once, when the item is added, and kept in a
 * separate vector that the item points into.
 */
#include "bench/peers/scan_peer.h"

#include <algorithm>
#include <tuple>

#include "render/qt_conversions/fonts.h"

namespace bench {

canvas::Shape ScanPeer::shape(const Item& item) const {
    // Stands in for items that are not texts: their text field is 0, which would otherwise pick
    // the first text's extents or reach into an empty vector.
    static const canvas::TextExtents no_text;
    const bool text = item.kind == canvas::Kind::text;
    // A text has one anchor point, so the second element of p is left out for it.
    return canvas::item_shape(item.kind, {item.p, text ? 1u : 2u}, item.width, item.filled,
                              text ? texts_[item.text] : no_text);
}

void ScanPeer::add(const MixItem& s) {
    Item item{
        {s.a, s.b}, next_index_++, 0, std::uint16_t(s.width), s.kind, s.fill != canvas::kNoColour};
    if (s.kind == canvas::Kind::rectangle || s.kind == canvas::Kind::ellipse) {
        // A line keeps its ends as given; only the box shapes have their corners put in order.
        std::tie(item.p[0], item.p[1]) = canvas::ordered_corners(s.a, s.b);
    }
    if (s.kind == canvas::Kind::text) {
        item.text = std::uint32_t(texts_.size());
        texts_.push_back(render::measure_text(s.text, kTextFont));
    }
    items_.push_back(item);
}

void ScanPeer::reshape_last(canvas::Point a, canvas::Point b) {
    Item& item = items_.back();
    item.filled = false;
    item.width = 3;
    std::tie(item.p[0], item.p[1]) = canvas::ordered_corners(a, b);
}

std::optional<Index> ScanPeer::item_at(canvas::Point p) {
    // Walks from the top of the stack down, so the first item that matches is the topmost.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (canvas::within(shape(*it), p.x, p.y, 1.0)) return it->index;
    }
    return std::nullopt;
}

void ScanPeer::tag_overlapping(const canvas::Box& box) {
    for (Item& item : items_) {
        if (canvas::overlaps(shape(item), box)) item.tagged = true;
    }
}

void ScanPeer::tag(Index index) {
    for (Item& item : items_) {
        if (item.index == index) item.tagged = true;
    }
}

void ScanPeer::tag_all(const std::vector<Index>& indices) {
    // One flag per index lets a single pass over the items tag them all, where the default would
    // search the vector again for each index. The indices must be below next_index_.
    std::vector<bool> wanted(next_index_);
    for (const Index i : indices)
        wanted[i] = true;
    for (Item& item : items_) {
        if (wanted[item.index]) item.tagged = true;
    }
}

std::vector<Index> ScanPeer::tagged() const {
    std::vector<Index> out;
    for (const Item& item : items_) {
        if (item.tagged) out.push_back(item.index);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ScanPeer::raise_tagged() {
    // Untagged items go to the bottom and tagged ones to the top, both keeping their order: 0 1 2
    // 3 with 1 and 2 tagged becomes 0 3 1 2.
    std::stable_partition(items_.begin(), items_.end(), [](const Item& i) { return !i.tagged; });
}

void ScanPeer::move_tagged(int dx, int dy) {
    for (Item& item : items_) {
        if (!item.tagged) continue;
        for (canvas::Point& p : item.p)
            p = {p.x + dx, p.y + dy};
    }
}

void ScanPeer::untag() {
    for (Item& item : items_)
        item.tagged = false;
}

void ScanPeer::delete_all() {
    items_ = {};
    texts_ = {};
    next_index_ = 0;
}

}  // namespace bench
