#include "canvas_view/occlusion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "canvas_view/qt_style.h"

namespace canvas_view {
namespace {

// The pixel plane: a canvas point c lies at c + kPixelCentre, and pixel (i, j) covers
// [i, i + 1) x [j, j + 1). Qt rasterises a shape from its exact area in each pixel, so a
// pixel whose square lies wholly inside an opaque shape takes the shape's colour whatever
// lay below. Its coordinates reach the rasteriser rounded to 1/256 of a pixel, and every
// edge here is held that much and more away from the pixels it decides on.
constexpr double kEdgeSlack = 1.0 / 16;
// Qt draws an ellipse as curves that stray from the true one by less than half a pixel at
// the sizes drawn uncut, and a cut one as chords within a twentieth of a pixel inside it.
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

int lower(double v) {
    return int(std::clamp(std::floor(v), -1e9, 1e9));
}
int upper(double v) {
    return int(std::clamp(std::ceil(v), -1e9, 1e9));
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

// Where the horizontal line y = t crosses a convex polygon: false when it misses it.
bool extent_at(std::span<const Pt> poly, double t, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Pt p = poly[i], q = poly[(i + 1) % poly.size()];
        if (t < std::min(p.y, q.y) || t > std::max(p.y, q.y)) continue;
        if (p.y == q.y) {
            lo = std::min({lo, p.x, q.x});
            hi = std::max({hi, p.x, q.x});
        } else {
            const double x = p.x + (t - p.y) * (q.x - p.x) / (q.y - p.y);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    return lo <= hi;
}

// The runs of a convex polygon, cut to the region: those it may touch, or those it covers
// wholly. Across a row the polygon's left edge is convex and its right edge concave, so
// within the row's height it reaches furthest at the row's ends or at a corner, and keeps
// least at the row's ends.
template <RunVisitor Visit>
bool polygon_runs(std::span<const Pt> poly, bool touch, const QRect& region, Visit&& visit) {
    double y_lo = std::numeric_limits<double>::infinity(), y_hi = -y_lo;
    for (const Pt& p : poly) {
        y_lo = std::min(y_lo, p.y);
        y_hi = std::max(y_hi, p.y);
    }
    const int r0 = std::max(lower(y_lo - kEdgeSlack), region.top());
    const int r1 = std::min(upper(y_hi + kEdgeSlack), region.bottom() + 1);
    for (int row = r0; row < r1; ++row) {
        double lo = 0, hi = 0;
        if (touch) {
            const double t0 = std::max(row - kEdgeSlack, y_lo),
                         t1 = std::min(row + 1 + kEdgeSlack, y_hi);
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            if (!extent_at(poly, t0, a0, a1) || !extent_at(poly, t1, b0, b1)) continue;
            lo = std::min(a0, b0);
            hi = std::max(a1, b1);
            for (const Pt& p : poly) {
                if (p.y > t0 && p.y < t1) {
                    lo = std::min(lo, p.x);
                    hi = std::max(hi, p.x);
                }
            }
            lo -= kEdgeSlack;
            hi += kEdgeSlack;
        } else {
            if (row < y_lo + kEdgeSlack || row + 1 > y_hi - kEdgeSlack) continue;
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            if (!extent_at(poly, row, a0, a1) || !extent_at(poly, row + 1, b0, b1)) continue;
            lo = std::max(a0, b0) + kEdgeSlack;
            hi = std::min(a1, b1) - kEdgeSlack;
        }
        const int c0 = std::max(touch ? lower(lo) : upper(lo), region.left());
        const int c1 = std::min(touch ? upper(hi) : lower(hi), region.right() + 1);
        if (c0 < c1 && !visit(Run{row, c0, c1})) return false;
    }
    return true;
}

// The runs that a filled ellipse covers wholly, pulled in by the curves' slack.
template <RunVisitor Visit>
bool ellipse_runs(double cx, double cy, double a, double b, const QRect& region, Visit&& visit) {
    a -= kCurveSlack;
    b -= kCurveSlack;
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
std::array<Pt, 4> segment_band(canvas::Point a, canvas::Point b, double width) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double k = width / 2 / std::hypot(dx, dy);
    const double nx = -dy * k, ny = dx * k;
    const double ax = a.x + kPixelCentre, ay = a.y + kPixelCentre;
    const double bx = b.x + kPixelCentre, by = b.y + kPixelCentre;
    return {Pt{ax + nx, ay + ny}, Pt{bx + nx, by + ny}, Pt{bx - nx, by - ny}, Pt{ax - nx, ay - ny}};
}

// The runs of what the item paints, cut to the region: those it may touch, or those it
// covers wholly with an opaque colour. An item that paints nothing has no runs.
template <RunVisitor Visit>
bool item_runs(const canvas::ItemRef& item, bool touch, const QRect& region, Visit&& visit) {
    const double c = kPixelCentre;
    const bool outlined = item.outline != canvas::kNoColour && item.width > 0;
    switch (item.kind) {
        case canvas::Kind::line: {
            if (!outlined) return true;
            for (std::size_t i = 1; i < item.points.size(); ++i) {
                const canvas::Point a = item.points[i - 1], b = item.points[i];
                if (a == b) continue;  // butt ends on a segment of no length draw nothing
                const std::array<Pt, 4> band = segment_band(a, b, item.width);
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
            const double x0 = a.x + c - h, y0 = a.y + c - h, x1 = b.x + c + h, y1 = b.y + c + h;
            if (item.kind == canvas::Kind::ellipse) {
                // The inside of a hollow ellipse shows what lies below, so only the box says
                // where it may touch.
                if (touch) return box_runs(x0, y0, x1, y1, true, 0, region, visit);
                if (!filled) return true;
                return ellipse_runs((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2,
                                    region, visit);
            }
            const double ix0 = a.x + c + h, iy0 = a.y + c + h, ix1 = b.x + c - h, iy1 = b.y + c - h;
            if (filled || ix0 >= ix1 || iy0 >= iy1)
                return box_runs(x0, y0, x1, y1, touch, kEdgeSlack, region, visit);
            // A hollow rectangle paints its band as four strips.
            return box_runs(x0, y0, x1, iy0, touch, kEdgeSlack, region, visit) &&
                   box_runs(x0, iy1, x1, y1, touch, kEdgeSlack, region, visit) &&
                   box_runs(x0, iy0, ix0, iy1, touch, kEdgeSlack, region, visit) &&
                   box_runs(ix1, iy0, x1, iy1, touch, kEdgeSlack, region, visit);
        }
        case canvas::Kind::text: {
            if (!touch || item.outline == canvas::kNoColour || item.text.empty()) return true;
            const canvas::Box p = item.paint_bounds();
            return box_runs(p.x0 + c, p.y0 + c, p.x1 + c, p.y1 + c, true, 0, region, visit);
        }
    }
    return true;
}

// The bits of a word from bit `from` up to, not including, bit `to`.
std::uint64_t bits_between(int from, int to) {
    const std::uint64_t up_to = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return up_to & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

CoverMap::CoverMap(const QRect& region)
    : region_(region),
      words_(region.isEmpty() ? 0 : (region.width() + 63) / 64),
      bits_(std::size_t(words_) * std::size_t(std::max(region.height(), 0)), 0),
      uncovered_(region.isEmpty() ? 0 : std::int64_t(region.width()) * region.height()) {}

bool CoverMap::covered(int row, int x0, int x1) const {
    const std::uint64_t* line = &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    const int from = x0 - region_.left(), to = x1 - region_.left();
    for (int w = from / 64; w * 64 < to; ++w) {
        const std::uint64_t want =
            bits_between(std::max(from - w * 64, 0), std::min(to - w * 64, 64));
        if ((line[w] & want) != want) return false;
    }
    return true;
}

void CoverMap::cover(int row, int x0, int x1) {
    std::uint64_t* line = &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    const int from = x0 - region_.left(), to = x1 - region_.left();
    for (int w = from / 64; w * 64 < to; ++w) {
        const std::uint64_t add =
            bits_between(std::max(from - w * 64, 0), std::min(to - w * 64, 64)) & ~line[w];
        line[w] |= add;
        uncovered_ -= std::popcount(add);
    }
}

QRect CoverMap::open() const {
    if (full()) return {};
    int top = region_.height(), bottom = -1, left = region_.width(), right = -1;
    for (int row = 0; row < region_.height(); ++row) {
        const std::uint64_t* line = &bits_[std::size_t(row) * std::size_t(words_)];
        for (int w = 0; w < words_; ++w) {
            // Bits past the region's right edge are never set, so they count as open; the
            // rectangle is cut to the region at the end.
            const std::uint64_t gaps = ~line[w];
            if (gaps == 0) continue;
            top = std::min(top, row);
            bottom = row;
            left = std::min(left, w * 64 + std::countr_zero(gaps));
            right = std::max(right, w * 64 + 63 - std::countl_zero(gaps));
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(region_.topLeft()) & region_;
}

bool CoverMap::shows(const canvas::ItemRef& item) {
    if (full()) return false;
    const bool hidden =
        item_runs(item, true, region_, [&](const Run& r) { return covered(r.row, r.x0, r.x1); });
    if (hidden) return false;
    item_runs(item, false, region_, [&](const Run& r) {
        cover(r.row, r.x0, r.x1);
        return true;
    });
    return true;
}

// A long stroke's box meets many regions that the stroke itself passes far from. A text's
// ink reaches beyond its drawn area, so a text is taken to reach all of its box.
bool reaches(const canvas::ItemRef& item, const QRect& region) {
    return item.kind == canvas::Kind::text ||
           canvas::overlaps(item.shape(), canvas_box(region).widened(kPaintSlack));
}

std::vector<canvas::ItemRef> unhidden(std::vector<canvas::ItemRef> items, const QRect& region) {
    CoverMap cover(region);
    std::vector<bool> keep(items.size(), false);
    for (std::size_t i = items.size(); i-- > 0 && !cover.full();)
        keep[i] = cover.shows(items[i]);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep[i]) items[kept++] = items[i];
    }
    items.resize(kept);
    return items;
}

}  // namespace canvas_view
