#pragma once

#include <array>
#include <cstddef>
#include <span>

// How much of a pixel a shape covers, in the pixel plane where pixel (i, j) is the unit
// square [i, i + 1) x [j, j + 1). Qt's rasteriser takes a shape's cover of a pixel from its
// area there, so these exact areas are what it fills, to within its rounding.
namespace render::coverage {

struct Vertex {
    double x, y;
};

// A convex polygon of a few corners, held without the heap: its areas are asked for pixel by
// pixel. Debian 12's Boost.Geometry gives empty or wrong intersections for polygons of a
// pixel's size, with its rescaling and without, so the polygons are cut here, edge by edge.
class ConvexPolygon {
  public:
    // A band is a quadrilateral and a joint's wedge a triangle; the pixel's square that a
    // share is cut from keeps within four corners more than the cuts.
    static constexpr std::size_t kMostCorners = 4;

    ConvexPolygon() = default;
    // The corners go round either way; more than kMostCorners are not taken.
    explicit ConvexPolygon(std::span<const Vertex> corners);

    bool empty() const { return count_ < 3; }
    // The share of pixel (x, y) that it covers, from 0 to 1: exactly 0 or 1 where the pixel
    // lies wholly outside or inside it.
    double share_of_pixel(int x, int y) const;
    // The share of pixel (x, y) that it and `other` both cover, with no polygon of the two
    // made.
    double share_in_both(int x, int y, const ConvexPolygon& other) const;
    // Whether pixel (x, y) lies wholly on the inner side of edge i, from corner i to i + 1.
    bool inside_edge(int x, int y, std::size_t i) const {
        return edges_[i].at(x, y) >= edges_[i].reach;
    }
    // Whether pixel (x, y) reaches across no edge to the outside, so that it may share some
    // area with the polygon.
    bool may_meet(int x, int y) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (edges_[i].at(x, y) <= -edges_[i].reach) return false;
        }
        return !empty();
    }

  private:
    // An edge's line, inside where nx x + ny y - c >= 0, (nx, ny) a unit vector; `reach` is
    // how far a pixel's square reaches from its centre across it, `big` and `small` the
    // larger and smaller of |nx| and |ny|.
    struct Edge {
        double nx, ny, c, reach, big, small;
        double at(int x, int y) const { return nx * (x + 0.5) + ny * (y + 0.5) - c; }
    };
    void find_edges();
    double shared_share(int x, int y, const ConvexPolygon* other) const;

    // Only the first count_ are set: a polygon is made for every joint a paint meets.
    std::array<Vertex, kMostCorners> corners_;
    std::array<Edge, kMostCorners> edges_;
    std::size_t count_ = 0;
};

// The share of a unit square centred on the origin whose points p have p.v <= t, for a unit
// vector v given as the larger and the smaller of |v.x| and |v.y|: a corner's triangle
// towards either end, and between them a part of constant chord. A pixel that only one edge
// of a shape crosses is covered by this share, with no polygon to cut.
inline double share_below_line(double t, double big, double small) {
    const double outer = (big + small) / 2, inner = (big - small) / 2;
    if (t <= -outer) return 0;
    if (t >= outer) return 1;
    if (t <= -inner) return (t + outer) * (t + outer) / (2 * big * small);
    if (t >= inner) return 1 - (outer - t) * (outer - t) / (2 * big * small);
    return 0.5 + t / big;
}

}  // namespace render::coverage
