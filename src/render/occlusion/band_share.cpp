#include "render/occlusion/band_share.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

struct Vertex {
    double x, y;
};

// Qt takes the band's corners in fixed point, to 1/64 of a pixel or finer, so each edge may
// move by up to half of that: the band is taken this much narrower and shorter on each side.
constexpr double kCornerSlack = 1.0 / 32;
// Qt's coverage of a pixel is its area in 1/255 steps, rounded either way; two steps less
// than the share stands for it.
constexpr int kCoverageSlack = 2;

// The share of a unit square centred on the origin whose points p have p.v <= t, for a unit
// vector v given as the larger and the smaller of |v.x| and |v.y|: a corner's triangle
// towards either end, and between them a part of constant chord.
double below_line(double t, double big, double small) {
    const double outer = (big + small) / 2, inner = (big - small) / 2;
    if (t <= -outer) return 0;
    if (t >= outer) return 1;
    if (t <= -inner) return (t + outer) * (t + outer) / (2 * big * small);
    if (t >= inner) return 1 - (outer - t) * (outer - t) / (2 * big * small);
    return 0.5 + t / big;
}

}  // namespace

std::optional<Band> band_of(canvas::Point a, canvas::Point b, double width) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0 || width <= 0) return std::nullopt;
    return Band{a.x + kPixelCentre, a.y + kPixelCentre, dx / length, dy / length, length,
                width / 2};
}

// The area of the unit square with its corner at (x0, y0) that lies inside a convex
// polygon: the square cut by each edge in turn, and the area of what is left. The polygon's
// corners go round either way.
double area_inside(double x0, double y0, const std::array<Vertex, 4>& poly) {
    std::array<Vertex, 12> a, b;  // a square cut by four lines keeps at most eight corners
    std::size_t n = 4;
    a[0] = {x0, y0};
    a[1] = {x0 + 1, y0};
    a[2] = {x0 + 1, y0 + 1};
    a[3] = {x0, y0 + 1};
    const Vertex mid{(poly[0].x + poly[2].x) / 2, (poly[0].y + poly[2].y) / 2};
    for (std::size_t e = 0; e < 4 && n > 0; ++e) {
        const Vertex p = poly[e], q = poly[(e + 1) % 4];
        auto side = [&](Vertex r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
        const double inward = side(mid) > 0 ? 1 : -1;
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex r = a[i], s = a[(i + 1) % n];
            const double dr = side(r) * inward, ds = side(s) * inward;
            if (dr >= 0) b[m++] = r;
            if ((dr >= 0) != (ds >= 0)) {
                const double t = dr / (dr - ds);
                b[m++] = {r.x + t * (s.x - r.x), r.y + t * (s.y - r.y)};
            }
        }
        a = b;
        n = m;
    }
    double twice = 0;
    for (std::size_t i = 0; i < n; ++i)
        twice += a[i].x * a[(i + 1) % n].y - a[(i + 1) % n].x * a[i].y;
    return std::abs(twice) / 2;
}

// Along the band's sides a pixel holds what lies between two parallel lines, in closed
// form; near its ends it is cut by the band's corners.
double least_share(const Band& band, int x, int y) {
    const double rx = x + 0.5 - band.ax, ry = y + 0.5 - band.ay;
    const double along = rx * band.ux + ry * band.uy;
    const double across = ry * band.ux - rx * band.uy;
    const double big = std::max(std::abs(band.ux), std::abs(band.uy));
    const double small = std::min(std::abs(band.ux), std::abs(band.uy));
    const double h = band.half_width - kCornerSlack;
    if (h <= 0 || across >= h + big || across <= -h - big) return 0;
    const double reach = (big + small) / 2;  // how far the pixel reaches along any direction
    const double length = band.length - 2 * kCornerSlack;
    if (length <= 0 || along <= kCornerSlack - reach || along >= band.length - kCornerSlack + reach)
        return 0;
    if (along - reach >= kCornerSlack && along + reach <= band.length - kCornerSlack)
        return below_line(h - across, big, small) - below_line(-h - across, big, small);
    // The band shrunk by the slack on every side, around the pixel's centre.
    const double ax = band.ax + band.ux * kCornerSlack, ay = band.ay + band.uy * kCornerSlack;
    const double bx = ax + band.ux * length, by = ay + band.uy * length;
    const double nx = -band.uy * h, ny = band.ux * h;
    const std::array<Vertex, 4> corners = {Vertex{ax + nx, ay + ny}, Vertex{bx + nx, by + ny},
                                           Vertex{bx - nx, by - ny}, Vertex{ax - nx, ay - ny}};
    return area_inside(x, y, corners);
}

// Qt blends an opaque colour c with coverage k over d as c*k/255 + d*(255-k)/255, each
// product rounded to a level: two values of d that differ by n give results that differ by
// at most n*(255-k)/255 rounded up.
std::uint8_t leeway_after(std::uint8_t leeway, double share) {
    const int coverage = std::clamp(int(share * 255) - kCoverageSlack, 0, 255);
    return std::uint8_t((int(leeway) * (255 - coverage) + 254) / 255);
}

}  // namespace render
