#include "render/coverage/convex_polygon.h"

#include <algorithm>
#include <cmath>

namespace render::coverage {
namespace {

// Twice the signed area, positive when the corners go round counter-clockwise in a plane
// whose y grows upwards.
template <class Corners>
double twice_signed_area(const Corners& c, std::size_t n) {
    double twice = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& p = c[i];
        const Vertex& q = c[(i + 1) % n];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice;
}

// Keeps the part of the polygon on the side of a line where inside(v) >= 0, an affine
// function; gives the number of corners kept in `out`.
template <class Inside, std::size_t N>
std::size_t cut(const std::array<Vertex, N>& in, std::size_t n, std::array<Vertex, N>& out,
                const Inside& inside) {
    std::size_t m = 0;
    for (std::size_t i = 0; i < n && m + 1 < N; ++i) {
        const Vertex r = in[i], s = in[(i + 1) % n];
        const double dr = inside(r), ds = inside(s);
        if (dr >= 0) out[m++] = r;
        if ((dr >= 0) != (ds >= 0)) {
            const double t = dr / (dr - ds);
            out[m++] = {r.x + t * (s.x - r.x), r.y + t * (s.y - r.y)};
        }
    }
    return m;
}

}  // namespace

ConvexPolygon::ConvexPolygon(std::span<const Vertex> corners)
    : count_(std::min(corners.size(), kMostCorners)) {
    std::copy_n(corners.begin(), count_, corners_.begin());
}

ConvexPolygon ConvexPolygon::inside(const ConvexPolygon& other) const {
    ConvexPolygon out;
    if (empty() || other.empty()) return out;
    const double turn = twice_signed_area(other.corners_, other.count_) > 0 ? 1 : -1;
    std::array<Vertex, kMostCorners> a = corners_, b{};
    std::size_t n = count_;
    for (std::size_t e = 0; e < other.count_ && n > 0; ++e) {
        const Vertex p = other.corners_[e], q = other.corners_[(e + 1) % other.count_];
        n = cut(a, n, b, [&](Vertex r) {
            return turn * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
        });
        a = b;
    }
    out.corners_ = a;
    out.count_ = n;
    return out;
}

double ConvexPolygon::share_of_pixel(int x, int y) const {
    if (empty()) return 0;
    // The polygon cut by the pixel's four sides, which is quicker than the square cut by the
    // polygon's edges and keeps no more corners: four more than it had.
    std::array<Vertex, kMostCorners + 4> a, b;
    std::copy_n(corners_.begin(), count_, a.begin());
    std::size_t n = count_;
    const double x0 = x, y0 = y, x1 = x + 1.0, y1 = y + 1.0;
    n = cut(a, n, b, [&](Vertex r) { return r.x - x0; });
    n = cut(b, n, a, [&](Vertex r) { return x1 - r.x; });
    n = cut(a, n, b, [&](Vertex r) { return r.y - y0; });
    n = cut(b, n, a, [&](Vertex r) { return y1 - r.y; });
    return n < 3 ? 0 : std::min(1.0, std::abs(twice_signed_area(a, n)) / 2);
}

double ConvexPolygon::area() const {
    return empty() ? 0 : std::abs(twice_signed_area(corners_, count_)) / 2;
}

}  // namespace render::coverage
