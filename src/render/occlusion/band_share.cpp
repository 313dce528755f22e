#include "render/occlusion/band_share.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/coverage/convex_polygon.h"
#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

// Qt takes the band's corners in fixed point, to 1/64 of a pixel or finer, so each edge may
// move by up to half of that: the band is taken this much narrower and shorter on each side.
constexpr double kCornerSlack = 1.0 / 32;
// Qt's coverage of a pixel is its area in 1/255 steps, rounded either way; two steps less
// than the share stands for it.
constexpr int kCoverageSlack = 2;

}  // namespace

std::optional<Band> band_of(canvas::Point a, canvas::Point b, double width, double scale) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0 || width <= 0) return std::nullopt;
    return Band{scale * (a.x + kPixelCentre),
                scale * (a.y + kPixelCentre),
                dx / length,
                dy / length,
                scale * length,
                scale * width / 2};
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
        return coverage::share_below_line(h - across, big, small) -
               coverage::share_below_line(-h - across, big, small);
    // The band shrunk by the slack on every side, around the pixel's centre.
    const double ax = band.ax + band.ux * kCornerSlack, ay = band.ay + band.uy * kCornerSlack;
    const double bx = ax + band.ux * length, by = ay + band.uy * length;
    const double nx = -band.uy * h, ny = band.ux * h;
    using coverage::Vertex;
    const std::array<Vertex, 4> corners = {Vertex{ax + nx, ay + ny}, Vertex{bx + nx, by + ny},
                                           Vertex{bx - nx, by - ny}, Vertex{ax - nx, ay - ny}};
    return coverage::ConvexPolygon(corners).share_of_pixel(x, y);
}

// Qt blends an opaque colour c with coverage k over d as c*k/255 + d*(255-k)/255, each
// product rounded to a level: two values of d that differ by n give results that differ by
// at most n*(255-k)/255 rounded up.
std::uint8_t leeway_after(std::uint8_t leeway, double share) {
    const int coverage = std::clamp(int(share * 255) - kCoverageSlack, 0, 255);
    return std::uint8_t((int(leeway) * (255 - coverage) + 254) / 255);
}

}  // namespace render
