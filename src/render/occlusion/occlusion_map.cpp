#include "render/occlusion/occlusion_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "render/coverage/segment_joint.h"
#include "render/occlusion/band_share.h"
#include "render/pixels/bit_rows.h"
#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/scan/runs.h"

namespace render {
namespace {

using scan::item_runs;
using scan::joint_runs;
using scan::Run;
using scan::touched_runs;

// Where a segment meets the one it goes on from, its paint along the two ends is mended to
// cover (u - a) / (1 - a) of each pixel over what the earlier one left (see
// coverage::SegmentJoint), u what the two and the joint's triangle cover, a what the earlier
// one does. That is no less than its band's share b, but where the two bands overlap by more
// than a b: on the inside of a bend, along the inner halves of the two ends, whose box this
// is.
canvas::Box inner_joint(const canvas::ItemRef& item) {
    const canvas::Point from = *item.continues_from, at = item.points[0], to = item.points[1];
    const double ux = double(at.x) - from.x, uy = double(at.y) - from.y;
    const double vx = double(to.x) - at.x, vy = double(to.y) - at.y;
    const double turn = ux * vy - uy * vx, along = ux * vx + uy * vy;
    if (turn == 0 && along > 0) return {};  // straight on: the bands only meet
    const double r = item.width / 2.0;
    const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    // The inner side is right of the way for a bend to the right, in a plane whose y grows
    // downwards; turning straight back, the ends lie over each other, both halves inner.
    const double side = turn > 0 ? -1 : 1;
    canvas::Box box{double(at.x), double(at.y), double(at.x), double(at.y)};
    auto add = [&](double s) {
        for (const auto& [x, y] :
             {std::pair{s * uy / lu, -s * ux / lu}, std::pair{s * vy / lv, -s * vx / lv}})
            box = box.united({at.x + r * x, at.y + r * y, at.x + r * x, at.y + r * y});
    };
    add(side);
    if (turn == 0) add(-side);
    return box;
}

}  // namespace

OcclusionMap::OcclusionMap(const QRegion& region, double scale)
    : region_(region.boundingRect()),
      scale_(scale),
      words_(region_.isEmpty() ? 0 : (region_.width() + 63) / 64),
      bits_(std::size_t(words_) * std::size_t(std::max(region_.height(), 0)), ~std::uint64_t{0}),
      unoccluded_in_row_(std::size_t(std::max(region_.height(), 0)), 0),
      unoccluded_count_(0) {
    // Bits past the right edge stay set, so that a row's last word is full when its pixels
    // are.
    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            bit_rows::each_word(row_bits(row), r.left() - region_.left(),
                                r.right() + 1 - region_.left(),
                                [](std::uint64_t& word, std::uint64_t bits) {
                                    word &= ~bits;
                                    return true;
                                });
            unoccluded_in_row_[std::size_t(row - region_.top())] += r.width();
        }
        unoccluded_count_ += std::int64_t(r.width()) * r.height();
    }
    unoccluded_top_ = region_.top();
    unoccluded_bottom_ = region_.bottom();
    shrink_unoccluded_rows();
}

OcclusionMap::OcclusionMap(const QRegion& region, const PixelMask& unoccluded_pixels, double scale,
                           bool exact_edges)
    : OcclusionMap(region, scale) {
    exact_edges_ = exact_edges;
    for (int row = region_.top(); row <= region_.bottom(); ++row) {
        std::uint64_t* line = row_bits(row);
        int& in_row = unoccluded_in_row_[std::size_t(row - region_.top())];
        for (int w = 0; w < words_; ++w) {
            const std::uint64_t add =
                ~unoccluded_pixels.bits(row, region_.left() + w * 64) & ~line[w];
            line[w] |= add;
            const int newly = std::popcount(add);
            in_row -= newly;
            unoccluded_count_ -= newly;
        }
    }
    shrink_unoccluded_rows();
}

void OcclusionMap::shrink_unoccluded_rows() {
    auto unoccluded_at = [&](int row) {
        return unoccluded_in_row_[std::size_t(row - region_.top())] > 0;
    };
    while (unoccluded_top_ <= unoccluded_bottom_ && !unoccluded_at(unoccluded_top_))
        ++unoccluded_top_;
    while (unoccluded_bottom_ >= unoccluded_top_ && !unoccluded_at(unoccluded_bottom_))
        --unoccluded_bottom_;
}

QRect OcclusionMap::unoccluded_rows() const {
    return QRect(region_.left(), unoccluded_top_, region_.width(),
                 unoccluded_bottom_ - unoccluded_top_ + 1);
}

std::uint64_t OcclusionMap::occluded_bits(int row, int x) const {
    // What lies outside the region's bounds counts as painted over.
    if (row < region_.top() || row > region_.bottom()) return ~std::uint64_t{0};
    return bit_rows::from(row_bits(row), words_, x - region_.left(), ~std::uint64_t{0});
}

bool OcclusionMap::occluded(int row, int x0, int x1) const {
    if (unoccluded_in_row_[std::size_t(row - region_.top())] == 0) return true;
    // Most runs lie within one word.
    const int from = x0 - region_.left(), to = x1 - region_.left();
    if (from / 64 == (to - 1) / 64) {
        const std::uint64_t bits = bit_rows::between(from % 64, to - from / 64 * 64);
        return (row_bits(row)[from / 64] & bits) == bits;
    }
    return bit_rows::each_word(
        row_bits(row), x0 - region_.left(), x1 - region_.left(),
        [](std::uint64_t word, std::uint64_t bits) { return (word & bits) == bits; });
}

void OcclusionMap::add_unoccluded(int row, int x0, int x1, QRect& reach) const {
    if (unoccluded_in_row_[std::size_t(row - region_.top())] == 0) return;
    const std::uint64_t* line = row_bits(row);
    const int from = x0 - region_.left(), to = x1 - region_.left();
    int first = -1, last = -1;
    bit_rows::each_word(line, from, to, [&](const std::uint64_t& word, std::uint64_t bits) {
        const std::uint64_t gaps = ~word & bits;
        if (gaps == 0) return true;
        const int w = int(&word - line);
        if (first < 0) first = w * 64 + std::countr_zero(gaps);
        last = w * 64 + 63 - std::countl_zero(gaps);
        return true;
    });
    if (first < 0) return;
    reach |= QRect(region_.left() + first, row, last - first + 1, 1);
}

void OcclusionMap::occlude(int row, int x0, int x1) {
    if (row < region_.top() || row > region_.bottom()) return;
    x0 = std::max(x0, region_.left());
    x1 = std::min(x1, region_.right() + 1);
    if (x0 >= x1) return;
    int& in_row = unoccluded_in_row_[std::size_t(row - region_.top())];
    bit_rows::each_word(row_bits(row), x0 - region_.left(), x1 - region_.left(),
                        [&](std::uint64_t& word, std::uint64_t bits) {
                            const std::uint64_t add = bits & ~word;
                            if (add == 0) return true;
                            word |= add;
                            const int newly = std::popcount(add);
                            in_row -= newly;
                            unoccluded_count_ -= newly;
                            return true;
                        });
    if (in_row == 0 && (row == unoccluded_top_ || row == unoccluded_bottom_))
        shrink_unoccluded_rows();
}

QRect OcclusionMap::unoccluded() const {
    if (occluded()) return {};
    int top = region_.height(), bottom = -1, left = region_.width(), right = -1;
    for (int row = unoccluded_top_ - region_.top(); row <= unoccluded_bottom_ - region_.top();
         ++row) {
        if (unoccluded_in_row_[std::size_t(row)] == 0) continue;
        const std::uint64_t* line = row_bits(region_.top() + row);
        for (int w = 0; w < words_; ++w) {
            const std::uint64_t gaps = ~line[w];
            if (gaps == 0) continue;
            top = std::min(top, row);
            bottom = row;
            left = std::min(left, w * 64 + std::countr_zero(gaps));
            right = std::max(right, w * 64 + 63 - std::countl_zero(gaps));
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(region_.topLeft());
}

void OcclusionMap::cover_in_part(int row, int x, double share) {
    if (leeway_.empty()) leeway_.assign(std::size_t(region_.width()) * region_.height(), 255);
    std::uint8_t& left = leeway_[std::size_t(row - region_.top()) * std::size_t(region_.width()) +
                                 std::size_t(x - region_.left())];
    left = leeway_after(left, share);
    if (left <= 1) occlude(row, x, x + 1);
}

bool OcclusionMap::admit(const canvas::ItemRef& item, QRect* shows) {
    if (occluded()) return false;
    // Rows wholly occluded change nothing that the item's runs there could tell.
    const QRect active = unoccluded_rows();
    // Deep in a pile, most items lie where every pixel of their box is painted over, which
    // is quicker to see than the pixels their shape touches.
    const QRect box = device_rect(item.reach(), active, scale_);
    bool hidden = true;
    for (int row = box.top(); row <= box.bottom() && hidden; ++row)
        hidden = occluded(row, box.left(), box.right() + 1);
    // The runs the item may touch, when they are walked whole, serve again below for what it
    // covers in part. A thread composes one strip at a time, so one list a thread serves.
    thread_local std::vector<Run> touched;
    touched.clear();
    bool walked = false;
    if (!hidden && shows) {
        // Where the item shows is found before what it paints fully occludes any of it. The
        // runs kept are its band's, which alone cover any of a pixel.
        QRect shown;
        joint_runs(item, active, scale_, [&](const Run& r) {
            add_unoccluded(r.row, r.x0, r.x1, shown);
            return true;
        });
        item_runs(
            item, true, active, scale_,
            [&](const Run& r) {
                add_unoccluded(r.row, r.x0, r.x1, shown);
                touched.push_back(r);
                return true;
            },
            exact_edges_);
        walked = true;
        hidden = shown.isEmpty();
        *shows = shown;
    } else if (!hidden) {
        hidden = touched_runs(
            item, active, scale_, [&](const Run& r) { return occluded(r.row, r.x0, r.x1); },
            exact_edges_);
    }
    if (hidden) return false;
    item_runs(item, false, active, scale_, [&](const Run& r) {
        occlude(r.row, r.x0, r.x1);
        return true;
    });
    // A segment's band also takes away a share of what shows through each pixel that it
    // covers in part, which least_share gives. A line of several segments is filled as one
    // shape, whose cover of a pixel is not the product of its parts', and counts only where
    // it covers wholly.
    const bool outlined = item.outline != canvas::kNoColour && item.width > 0;
    const std::optional<Band> band =
        item.kind == canvas::Kind::line && item.points.size() == 2 && outlined
            ? band_of(item.points[0], item.points[1], item.width, scale_)
            : std::nullopt;
    if (!band) return true;
    // The device rectangle holds a pixel more on every side, which holds any pixel of a
    // device finer than the canvas that the ends cross. There the pixels count for nothing,
    // and the earlier segment's share counts for both.
    const QRect joint =
        item.continues_from ? device_rect(inner_joint(item), region_, scale_) : QRect();
    auto share_at = [&](int x, int y) {
        return holds(joint, x, y) ? 0.0 : least_share(*band, x, y);
    };
    auto cover = [&](const Run& r) {
        for (int x = r.x0; x < r.x1; x += 64) {
            const std::uint64_t unoccluded =
                ~occluded_bits(r.row, x) & bit_rows::between(0, std::min(64, r.x1 - x));
            for (std::uint64_t bits = unoccluded; bits != 0; bits &= bits - 1) {
                const int at = x + std::countr_zero(bits);
                if (const double share = share_at(at, r.row); share > 0)
                    cover_in_part(r.row, at, share);
            }
        }
        return true;
    };
    if (walked) {
        for (const Run& r : touched)
            cover(r);
    } else {
        item_runs(item, true, active, scale_, cover, exact_edges_);
    }
    if (item.continues_from) cover_sector(item, active);
    return true;
}

// A bend's joint fills the wedge between the two ends, which the later segment's paint then
// covers at least as far as the triangle does, and hides what lies below there as a band
// does.
void OcclusionMap::cover_sector(const canvas::ItemRef& item, const QRect& active) {
    if (device_rect(item.joint_bounds(false), active, scale_).isEmpty()) return;
    const coverage::SegmentJoint joint(canvas_to_device(scale_), item);
    const QRect reach = joint.sector_reach() & active;
    for (int row = reach.top(); row <= reach.bottom(); ++row) {
        for (int x = reach.left(); x <= reach.right(); ++x) {
            if (occluded_bits(row, x) & 1) continue;
            const double share = joint.sector_share(x, row);
            if (share >= 1) {
                occlude(row, x, x + 1);
            } else if (share > 0) {
                cover_in_part(row, x, share);
            }
        }
    }
}

std::vector<canvas::ItemRef> visible_items(std::vector<canvas::ItemRef> items, const QRect& region,
                                           double scale) {
    OcclusionMap occlusion(region, scale);
    return visible_items(std::move(items), occlusion);
}

std::vector<canvas::ItemRef> visible_items(std::vector<canvas::ItemRef> items,
                                           OcclusionMap& occlusion) {
    std::vector<bool> keep(items.size(), false);
    for (std::size_t i = items.size(); i-- > 0 && !occlusion.occluded();)
        keep[i] = occlusion.admit(items[i]);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep[i]) items[kept++] = items[i];
    }
    items.resize(kept);
    return items;
}

}  // namespace render
