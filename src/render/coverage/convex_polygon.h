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
    // A round joint's sector takes up to 26 corners (see SegmentJoint), and a pixel's sides
    // cut off at most four more.
    static constexpr std::size_t kMostCorners = 32;

    ConvexPolygon() = default;
    // The corners go round either way; more than kMostCorners are not taken.
    explicit ConvexPolygon(std::span<const Vertex> corners);

    std::span<const Vertex> corners() const { return {corners_.data(), count_}; }
    bool empty() const { return count_ < 3; }
    // The part of it that lies inside `other`.
    ConvexPolygon inside(const ConvexPolygon& other) const;
    // The share of pixel (x, y) that it covers, from 0 to 1.
    double share_of_pixel(int x, int y) const;
    double area() const;

  private:
    std::array<Vertex, kMostCorners> corners_{};
    std::size_t count_ = 0;
};

}  // namespace render::coverage
