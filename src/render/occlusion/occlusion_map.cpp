#include "render/occlusion/occlusion_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "render/coverage/segment_joint.h"
#include "render/occlusion/band_share.h"
#include "render/pixels/bit_rows.h"
#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

// The pixel plane of the device: a canvas point c lies at scale * (c + kPixelCentre), and
// pixel (i, j) covers [i, i + 1) x [j, j + 1) (see pixel_grid.h). Qt rasterises a shape from its
// exact area in each pixel, so a pixel whose square lies wholly inside an opaque shape takes the
// shape's colour whatever lay below. Its coordinates reach the rasteriser rounded to 1/256 of a
// pixel, and every edge here is held that much and more away from the pixels it decides on.
constexpr double kEdgeSlack = 1.0 / 16;
// Qt draws an ellipse as curves that stray from the true one by less than half a pixel at
// the sizes drawn uncut, and a cut one as chords within a twentieth of a pixel inside it. The
// curves' straying grows with the ellipse, so on a finer device this is a canvas pixel's
// width in device pixels.
constexpr double kCurveSlack = 1;

struct Pt {
    double x, y;
};

struct Run {
    int row, x0, x1;  // pixels [x0, x1) of the row
};

// A visitor of runs that says whether to go on.
template <class F>
concept RunVisitor = requires(F f, Run r) {
    { f(r) } -> std::convertible_to<bool>;
};

// The integers below and above a coordinate, held within +/- 1e9. They are asked for every
// row of every stroke a repaint looks at, and std::floor is a call into the maths library
// on the processors a distribution builds for, so the conversion truncates and steps back.
int lower(double v) {
    const double held = std::clamp(v, -1e9, 1e9);
    const int i = int(held);
    return i - (double(i) > held);
}
int upper(double v) {
    const double held = std::clamp(v, -1e9, 1e9);
    const int i = int(held);
    return i + (double(i) < held);
}

// The runs of an axis-aligned box, cut to the region: those it may touch, or with `shrink`
// pulled in, those it covers wholly.
template <RunVisitor Visit>
bool box_runs(double x0, double y0, double x1, double y1, bool touch, double shrink,
              const QRect& region, Visit&& visit) {
    const int r0 = std::max(touch ? lower(y0 - kEdgeSlack) : upper(y0 + shrink), region.top());
    const int r1 =
        std::min(touch ? upper(y1 + kEdgeSlack) : lower(y1 - shrink), region.bottom() + 1);
    const int c0 = std::max(touch ? lower(x0 - kEdgeSlack) : upper(x0 + shrink), region.left());
    const int c1 =
        std::min(touch ? upper(x1 + kEdgeSlack) : lower(x1 - shrink), region.right() + 1);
    if (c0 >= c1) return true;
    for (int row = r0; row < r1; ++row) {
        if (!visit(Run{row, c0, c1})) return false;
    }
    return true;
}

// The runs of the pixels whose inside an axis-aligned box meets, cut to the region: those
// it touches along an edge or at a corner alone are left out.
template <RunVisitor Visit>
bool inside_runs(double x0, double y0, double x1, double y1, const QRect& region, Visit&& visit) {
    const int r0 = std::max(lower(y0), region.top()), r1 = std::min(upper(y1), region.bottom() + 1);
    const int c0 = std::max(lower(x0), region.left());
    const int c1 = std::min(upper(x1), region.right() + 1);
    if (c0 >= c1) return true;
    for (int row = r0; row < r1; ++row) {
        if (!visit(Run{row, c0, c1})) return false;
    }
    return true;
}

// The edges of a convex polygon of up to four corners, made ready for crossing with
// horizontal lines: the runs of a stroke cross each of a band's edges once per row.
class Edges {
  public:
    explicit Edges(std::span<const Pt, 4> poly) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Pt p = poly[i], q = poly[(i + 1) % 4];
            Edge& e = edges_[i];
            e.y0 = std::min(p.y, q.y);
            e.y1 = std::max(p.y, q.y);
            e.flat = p.y == q.y;
            e.x0 = e.flat ? std::min(p.x, q.x) : p.x;
            e.x1 = e.flat ? std::max(p.x, q.x) : p.x;
            e.from_y = p.y;
            e.slope = e.flat ? 0 : (q.x - p.x) / (q.y - p.y);
        }
    }

    // Where the horizontal line y = t, within the polygon's height, crosses it.
    void extent_at(double t, double& lo, double& hi) const {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        for (const Edge& e : edges_) {
            if (t < e.y0 || t > e.y1) continue;
            const double x = e.flat ? e.x0 : e.x0 + (t - e.from_y) * e.slope;
            lo = std::min(lo, x);
            hi = std::max(hi, e.flat ? e.x1 : x);
        }
    }

  private:
    struct Edge {
        double y0, y1, x0, x1, from_y, slope;
        bool flat;
    };
    std::array<Edge, 4> edges_;
};

// The runs of a convex polygon, cut to the region: those it may touch, or those it covers
// wholly. Across a row the polygon's left edge is convex and its right edge concave, so
// within the row's height it reaches furthest at the row's ends or at a corner, and keeps
// least at the row's ends. Each row's bottom end is the next one's top.
template <RunVisitor Visit>
bool polygon_runs(std::span<const Pt, 4> poly, bool touch, const QRect& region, Visit&& visit) {
    double y_lo = std::numeric_limits<double>::infinity(), y_hi = -y_lo;
    for (const Pt& p : poly) {
        y_lo = std::min(y_lo, p.y);
        y_hi = std::max(y_hi, p.y);
    }
    const int r0 = std::max(lower(y_lo - kEdgeSlack), region.top());
    const int r1 = std::min(upper(y_hi + kEdgeSlack), region.bottom() + 1);
    if (r0 >= r1) return true;
    const Edges edges(poly);
    // The polygon's extent at the top of the first row; a row outside its height takes the
    // extent at its nearer end, which keeps a row it misses by less than the slack.
    double top_lo = 0, top_hi = 0;
    edges.extent_at(std::clamp(double(r0), y_lo, y_hi), top_lo, top_hi);
    for (int row = r0; row < r1; ++row) {
        const double t0 = std::clamp(double(row), y_lo, y_hi);
        const double t1 = std::clamp(double(row + 1), y_lo, y_hi);
        double bottom_lo = 0, bottom_hi = 0;
        edges.extent_at(t1, bottom_lo, bottom_hi);
        double lo = 0, hi = 0;
        if (touch) {
            lo = std::min(top_lo, bottom_lo);
            hi = std::max(top_hi, bottom_hi);
            for (const Pt& p : poly) {
                if (p.y > t0 && p.y < t1) {
                    lo = std::min(lo, p.x);
                    hi = std::max(hi, p.x);
                }
            }
            lo -= kEdgeSlack;
            hi += kEdgeSlack;
        } else if (row >= y_lo + kEdgeSlack && row + 1 <= y_hi - kEdgeSlack) {
            lo = std::max(top_lo, bottom_lo) + kEdgeSlack;
            hi = std::min(top_hi, bottom_hi) - kEdgeSlack;
        } else {
            lo = 1;
            hi = 0;  // no pixel of the row is wholly inside
        }
        top_lo = bottom_lo;
        top_hi = bottom_hi;
        const int c0 = std::max(touch ? lower(lo) : upper(lo), region.left());
        const int c1 = std::min(touch ? upper(hi) : lower(hi), region.right() + 1);
        if (c0 < c1 && !visit(Run{row, c0, c1})) return false;
    }
    return true;
}

// The runs that a filled ellipse covers wholly, pulled in by the curves' slack.
template <RunVisitor Visit>
bool ellipse_runs(double cx, double cy, double a, double b, double slack, const QRect& region,
                  Visit&& visit) {
    a -= slack;
    b -= slack;
    if (a <= 0 || b <= 0) return true;
    auto half_width = [&](double t) {
        const double v = (t - cy) / b;
        return a * std::sqrt(std::max(0.0, 1 - v * v));
    };
    const int r0 = std::max(upper(cy - b), region.top());
    const int r1 = std::min(lower(cy + b), region.bottom() + 1);
    for (int row = r0; row + 1 <= r1; ++row) {
        const double w = std::min(half_width(row), half_width(row + 1));
        const int c0 = std::max(upper(cx - w), region.left());
        const int c1 = std::min(lower(cx + w), region.right() + 1);
        if (c0 < c1 && !visit(Run{row, c0, c1})) return false;
    }
    return true;
}

// The band of a segment in the pixel plane, as the renderer fills it.
std::array<Pt, 4> pixel_band(canvas::Point a, canvas::Point b, double width, double scale) {
    const std::array<QPointF, 4> corners = segment_band(a, b, width);
    std::array<Pt, 4> band;
    for (std::size_t i = 0; i < band.size(); ++i)
        band[i] = {scale * (corners[i].x() + kPixelCentre),
                   scale * (corners[i].y() + kPixelCentre)};
    return band;
}

// The runs of what the item paints, cut to the region: those it may touch, or those it
// covers wholly with an opaque colour. An item that paints nothing has no runs.
//
// With `exact_edges`, for painters that place every item exactly, a level or upright
// segment's band touches only the pixels whose inside it meets. The rasteriser rounds its
// edges to a fixed grid that holds every whole coordinate, so an edge that falls between two
// pixels, at any scale, moves across neither, and a pixel that the band touches along an
// edge alone does not change: a coloured-in area's strokes, level along its rim, each touch
// the row of pixels beyond it so, and would otherwise all be painted there.
template <RunVisitor Visit>
bool item_runs(const canvas::ItemRef& item, bool touch, const QRect& region, double scale,
               Visit&& visit, bool exact_edges = false) {
    const double c = kPixelCentre;
    auto at = [scale](double v) { return scale * v; };
    const bool outlined = item.outline != canvas::kNoColour && item.width > 0;
    switch (item.kind) {
        case canvas::Kind::line: {
            if (!outlined) return true;
            for (std::size_t i = 1; i < item.points.size(); ++i) {
                const canvas::Point a = item.points[i - 1], b = item.points[i];
                if (a == b) continue;  // butt ends on a segment of no length draw nothing
                const std::array<Pt, 4> band = pixel_band(a, b, item.width, scale);
                if (touch && exact_edges && (a.x == b.x || a.y == b.y)) {
                    if (!inside_runs(std::min(band[0].x, band[2].x), std::min(band[0].y, band[2].y),
                                     std::max(band[0].x, band[2].x), std::max(band[0].y, band[2].y),
                                     region, visit)) {
                        return false;
                    }
                    continue;
                }
                if (!polygon_runs(band, touch, region, visit)) return false;
            }
            return true;
        }
        case canvas::Kind::rectangle:
        case canvas::Kind::ellipse: {
            const bool filled = item.fill != canvas::kNoColour;
            if (!filled && !outlined) return true;
            const canvas::Point a = item.points[0], b = item.points[1];
            const double h = outlined ? item.width / 2.0 : 0;
            const double x0 = at(a.x + c - h), y0 = at(a.y + c - h), x1 = at(b.x + c + h),
                         y1 = at(b.y + c + h);
            // The fill reaches the edge itself, under the middle of the band. The two are
            // painted one after the other, each with its own antialiased rim, so a pixel that
            // each paints only in part still shows what lies below: a pixel is covered wholly
            // only where the fill alone or the band alone covers it.
            const double fx0 = at(a.x + c), fy0 = at(a.y + c), fx1 = at(b.x + c), fy1 = at(b.y + c);
            if (item.kind == canvas::Kind::ellipse) {
                // The inside of a hollow ellipse shows what lies below, so only the box says
                // where it may touch; a filled one covers what its fill does.
                if (touch) return box_runs(x0, y0, x1, y1, true, 0, region, visit);
                if (!filled) return true;
                return ellipse_runs((fx0 + fx1) / 2, (fy0 + fy1) / 2, (fx1 - fx0) / 2,
                                    (fy1 - fy0) / 2, at(kCurveSlack), region, visit);
            }
            const double ix0 = at(a.x + c + h), iy0 = at(a.y + c + h), ix1 = at(b.x + c - h),
                         iy1 = at(b.y + c - h);
            const bool banded = outlined && ix0 < ix1 && iy0 < iy1;
            if (touch && (filled || !banded))
                return box_runs(x0, y0, x1, y1, true, kEdgeSlack, region, visit);
            if (!touch && filled && !box_runs(fx0, fy0, fx1, fy1, false, kEdgeSlack, region, visit))
                return false;
            if (!outlined) return true;
            if (!banded) return box_runs(x0, y0, x1, y1, touch, kEdgeSlack, region, visit);
            // The band is four strips around the middle.
            return box_runs(x0, y0, x1, iy0, touch, kEdgeSlack, region, visit) &&
                   box_runs(x0, iy1, x1, y1, touch, kEdgeSlack, region, visit) &&
                   box_runs(x0, iy0, ix0, iy1, touch, kEdgeSlack, region, visit) &&
                   box_runs(ix1, iy0, x1, iy1, touch, kEdgeSlack, region, visit);
        }
        case canvas::Kind::text: {
            if (!touch || item.outline == canvas::kNoColour || item.text.empty()) return true;
            const canvas::Box p = item.paint_bounds();
            return box_runs(at(p.x0 + c), at(p.y0 + c), at(p.x1 + c), at(p.y1 + c), true, 0, region,
                            visit);
        }
    }
    return true;
}

// Where a segment meets the one it goes on from, its paint along the two ends is mended to
// cover (u - a) / (1 - a) of each pixel over what the earlier one left (see
// coverage::SegmentJoint), u what the two and the joint's sector cover, a what the earlier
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

// The runs of the triangles that fill the joints of a segment with its neighbours beyond its
// band (see canvas::joint_corners), cut to the region.
//
// A segment paints the joint at its start, where it goes on from the one below; the joints
// at either end change with it, which is what the damage of its changes must hold, so `own`
// gives the one it paints alone, and otherwise both.
template <RunVisitor Visit>
bool joint_runs(const canvas::ItemRef& item, const QRect& region, double scale, Visit&& visit,
                bool own = true) {
    if (item.kind != canvas::Kind::line || item.points.size() != 2) return true;
    const double c = kPixelCentre;
    for (const bool end : {false, true}) {
        const std::optional<canvas::Point>& other =
            end ? (own ? std::nullopt : item.joined_to)
                : (own ? item.continues_from : item.joined_from);
        if (!other || item.outline == canvas::kNoColour) continue;
        const canvas::Point a = end ? item.points[0] : *other,
                            b = end ? item.points[1] : item.points[0],
                            d = end ? *other : item.points[1];
        // The joint's triangle, as a quadrilateral whose last two corners are one.
        if (const auto corners = canvas::joint_corners(a, b, d, item.width)) {
            std::array<Pt, 4> quad;
            for (std::size_t i = 0; i < 4; ++i) {
                const auto& [x, y] = (*corners)[std::min<std::size_t>(i, 2)];
                quad[i] = {scale * (x + c), scale * (y + c)};
            }
            if (!polygon_runs(quad, true, region, visit)) return false;
        }
    }
    return true;
}

// The runs that the item's paint may touch: item_runs', and its joints'.
template <RunVisitor Visit>
bool touched_runs(const canvas::ItemRef& item, const QRect& region, double scale, Visit&& visit,
                  bool exact_edges, bool own = true) {
    return joint_runs(item, region, scale, visit, own) &&
           item_runs(item, true, region, scale, visit, exact_edges);
}

}  // namespace

OcclusionMap::OcclusionMap(const QRegion& region, double scale)
    : region_(region.boundingRect()),
      scale_(scale),
      words_(region_.isEmpty() ? 0 : (region_.width() + 63) / 64),
      bits_(std::size_t(words_) * std::size_t(std::max(region_.height(), 0)), ~std::uint64_t{0}),
      open_in_row_(std::size_t(std::max(region_.height(), 0)), 0),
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
            open_in_row_[std::size_t(row - region_.top())] += r.width();
        }
        unoccluded_count_ += std::int64_t(r.width()) * r.height();
    }
    open_top_ = region_.top();
    open_bottom_ = region_.bottom();
    shrink_open_rows();
}

OcclusionMap::OcclusionMap(const QRegion& region, const PixelMask& open, double scale,
                           bool exact_edges)
    : OcclusionMap(region, scale) {
    exact_edges_ = exact_edges;
    for (int row = region_.top(); row <= region_.bottom(); ++row) {
        std::uint64_t* line = row_bits(row);
        int& in_row = open_in_row_[std::size_t(row - region_.top())];
        for (int w = 0; w < words_; ++w) {
            const std::uint64_t add = ~open.bits(row, region_.left() + w * 64) & ~line[w];
            line[w] |= add;
            const int newly = std::popcount(add);
            in_row -= newly;
            unoccluded_count_ -= newly;
        }
    }
    shrink_open_rows();
}

void OcclusionMap::shrink_open_rows() {
    auto open_at = [&](int row) { return open_in_row_[std::size_t(row - region_.top())] > 0; };
    while (open_top_ <= open_bottom_ && !open_at(open_top_))
        ++open_top_;
    while (open_bottom_ >= open_top_ && !open_at(open_bottom_))
        --open_bottom_;
}

QRect OcclusionMap::open_rows() const {
    return QRect(region_.left(), open_top_, region_.width(), open_bottom_ - open_top_ + 1);
}

std::uint64_t OcclusionMap::occluded_bits(int row, int x) const {
    // What lies outside the region's bounds counts as painted over.
    if (row < region_.top() || row > region_.bottom()) return ~std::uint64_t{0};
    return bit_rows::from(row_bits(row), words_, x - region_.left(), ~std::uint64_t{0});
}

bool OcclusionMap::occluded(int row, int x0, int x1) const {
    if (open_in_row_[std::size_t(row - region_.top())] == 0) return true;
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

void OcclusionMap::add_open(int row, int x0, int x1, QRect& open) const {
    if (open_in_row_[std::size_t(row - region_.top())] == 0) return;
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
    open |= QRect(region_.left() + first, row, last - first + 1, 1);
}

void OcclusionMap::occlude(int row, int x0, int x1) {
    if (row < region_.top() || row > region_.bottom()) return;
    x0 = std::max(x0, region_.left());
    x1 = std::min(x1, region_.right() + 1);
    if (x0 >= x1) return;
    int& open = open_in_row_[std::size_t(row - region_.top())];
    bit_rows::each_word(row_bits(row), x0 - region_.left(), x1 - region_.left(),
                        [&](std::uint64_t& word, std::uint64_t bits) {
                            const std::uint64_t add = bits & ~word;
                            if (add == 0) return true;
                            word |= add;
                            const int newly = std::popcount(add);
                            open -= newly;
                            unoccluded_count_ -= newly;
                            return true;
                        });
    if (open == 0 && (row == open_top_ || row == open_bottom_)) shrink_open_rows();
}

QRect OcclusionMap::unoccluded() const {
    if (occluded()) return {};
    int top = region_.height(), bottom = -1, left = region_.width(), right = -1;
    for (int row = open_top_ - region_.top(); row <= open_bottom_ - region_.top(); ++row) {
        if (open_in_row_[std::size_t(row)] == 0) continue;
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
    const QRect active = open_rows();
    // Deep in a pile, most items lie where every pixel of their box is painted over, which
    // is quicker to see than the pixels their shape touches.
    const QRect box = device_rect(item.reach(), active, scale_);
    bool hidden = true;
    for (int row = box.top(); row <= box.bottom() && hidden; ++row)
        hidden = occluded(row, box.left(), box.right() + 1);
    // The runs the item may touch, when they are walked whole, serve again below for what it
    // covers in part. A thread composes one band at a time, so one list a thread serves.
    thread_local std::vector<Run> touched;
    touched.clear();
    bool walked = false;
    if (!hidden && shows) {
        // Where the item shows is found before what it paints fully occludes any of it. The
        // runs kept are its band's, which alone cover any of a pixel.
        QRect open;
        joint_runs(item, active, scale_, [&](const Run& r) {
            add_open(r.row, r.x0, r.x1, open);
            return true;
        });
        item_runs(
            item, true, active, scale_,
            [&](const Run& r) {
                add_open(r.row, r.x0, r.x1, open);
                touched.push_back(r);
                return true;
            },
            exact_edges_);
        walked = true;
        hidden = open.isEmpty();
        *shows = open;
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
    const QRect joint = item.continues_from ? device_rect(inner_joint(item), region_, scale_) : QRect();
    auto share_at = [&](int x, int y) {
        return joint.contains(x, y) ? 0.0 : least_share(*band, x, y);
    };
    auto cover = [&](const Run& r) {
        for (int x = r.x0; x < r.x1; x += 64) {
            const std::uint64_t open =
                ~occluded_bits(r.row, x) & bit_rows::between(0, std::min(64, r.x1 - x));
            for (std::uint64_t bits = open; bits != 0; bits &= bits - 1) {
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

void each_touched_run(const canvas::ItemRef& item, const QRect& clip, double scale,
                      const std::function<void(int, int, int)>& touched) {
    touched_runs(
        item, clip, scale,
        [&](const Run& r) {
            touched(r.row, r.x0, r.x1);
            return true;
        },
        false, false);
}

// A long stroke's box meets many regions that the stroke itself passes far from. A text's
// ink reaches beyond its drawn area, so a text is taken to reach all of its box.
bool paints_into(const canvas::ItemRef& item, const QRect& region) {
    const canvas::Box around = canvas_box(region).widened(kPaintSlack);
    return item.kind == canvas::Kind::text || canvas::overlaps(item.shape(), around) ||
           item.joint_bounds(false).intersects(around) ||
           item.joint_bounds(true).intersects(around);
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
