#pragma once

#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>

#include "canvas/surface.h"
#include "render/qt_conversions/pixel_grid.h"

// Scan conversion: the pixels that an item's paint may touch, or covers wholly, as runs of
// whole pixels along device rows. The occlusion map counts what an item covers and where it
// may show through these runs, and the damage tiles mark what it touches, so that both count
// the pixels the painters change.
namespace render::scan {

// The pixel plane of the device: a canvas point c lies at scale * (c + kPixelCentre), and
// pixel (i, j) covers [i, i + 1) x [j, j + 1) (see pixel_grid.h). Qt rasterises a shape from its
// exact area in each pixel, so a pixel whose square lies wholly inside an opaque shape takes the
// shape's colour whatever lay below. Its coordinates reach the rasteriser rounded to 1/256 of a
// pixel, and every edge here is held that much and more away from the pixels it decides on.
inline constexpr double kEdgeSlack = 1.0 / 16;
// Qt draws an ellipse as curves that stray from the true one by less than half a pixel at
// the sizes drawn uncut, and a cut one as chords within a twentieth of a pixel inside it. The
// curves' straying grows with the ellipse, so on a finer device this is a canvas pixel's
// width in device pixels.
inline constexpr double kCurveSlack = 1;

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
inline int lower(double v) {
    const double held = std::clamp(v, -1e9, 1e9);
    const int i = int(held);
    return i - (double(i) > held);
}
inline int upper(double v) {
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
inline std::array<Pt, 4> pixel_band(canvas::Point a, canvas::Point b, double width, double scale) {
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
            // The band is four rectangles around the middle.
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

// Calls touched(row, x0, x1) for runs [x0, x1) of the rows of `clip`, in device pixels at
// `scale`, that hold every pixel the item's paint can change there, and every pixel of the
// joints at its ends, which its neighbours paint as it lies.
void each_touched_run(const canvas::ItemRef& item, const QRect& clip, double scale,
                      const std::function<void(int, int, int)>& touched);

}  // namespace render::scan
