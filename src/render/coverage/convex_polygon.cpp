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
    find_edges();
}

void ConvexPolygon::find_edges() {
    if (empty()) return;
    const double turn = twice_signed_area(corners_, count_) > 0 ? 1 : -1;
    for (std::size_t i = 0; i < count_; ++i) {
        const Vertex p = corners_[i], q = corners_[(i + 1) % count_];
        const double dx = q.x - p.x, dy = q.y - p.y, length = std::sqrt(dx * dx + dy * dy);
        Edge& e = edges_[i];
        // Left of the way round for a counter-clockwise polygon, right of it otherwise.
        e.nx = length > 0 ? -turn * dy / length : 0;
        e.ny = length > 0 ? turn * dx / length : 0;
        e.c = e.nx * p.x + e.ny * p.y;
        e.big = std::max(std::abs(e.nx), std::abs(e.ny));
        e.small = std::min(std::abs(e.nx), std::abs(e.ny));
        e.reach = (e.big + e.small) / 2;
    }
}

// Only the edges that cross the pixel cut it: most pixels that a polygon covers in part are
// crossed by one edge, and have their share in closed form.
double ConvexPolygon::share_of_pixel(int x, int y) const {
    return shared_share(x, y, nullptr);
}

double ConvexPolygon::share_in_both(int x, int y, const ConvexPolygon& other) const {
    return shared_share(x, y, &other);
}

double ConvexPolygon::shared_share(int x, int y, const ConvexPolygon* other) const {
    if (empty() || (other && other->empty())) return 0;
    // The crossing edges of both polygons, at most all of each.
    std::array<const Edge*, 2 * kMostCorners> crossing;
    std::size_t crossings = 0;
    for (const ConvexPolygon* p : {this, other}) {
        if (!p) continue;
        for (std::size_t i = 0; i < p->count_; ++i) {
            const Edge& e = p->edges_[i];
            const double d = e.at(x, y);
            if (d <= -e.reach) return 0;
            if (d < e.reach) crossing[crossings++] = &e;
        }
    }
    if (crossings == 0) return 1;
    if (crossings == 1) {
        const Edge& e = *crossing[0];
        return share_below_line(e.at(x, y), e.big, e.small);
    }
    // The pixel's square cut by each crossing edge keeps at most one corner more for each.
    std::array<Vertex, 2 * kMostCorners + 4> a, b;
    a[0] = {double(x), double(y)};
    a[1] = {x + 1.0, double(y)};
    a[2] = {x + 1.0, y + 1.0};
    a[3] = {double(x), y + 1.0};
    std::size_t n = 4;
    auto* from = &a;
    auto* to = &b;
    for (std::size_t k = 0; k < crossings && n > 0; ++k) {
        const Edge& e = *crossing[k];
        n = cut(*from, n, *to, [&](Vertex r) { return e.nx * r.x + e.ny * r.y - e.c; });
        std::swap(from, to);
    }
    return n < 3 ? 0 : std::min(1.0, std::abs(twice_signed_area(*from, n)) / 2);
}

}  // namespace render::coverage
