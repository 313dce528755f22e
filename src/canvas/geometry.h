#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// The drawn-area geometry of canvas items, as pure functions.
//
// Canvas coordinates are whole pixels and an integer point names the centre of its pixel:
// pixel (x, y) covers [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5]. An outline of odd width
// centred on an integer edge therefore covers whole pixels, which is what keeps it crisp
// on screen. All tests here work in that continuous plane.
namespace canvas {

// Stored coordinates are 32-bit. The surface keeps every point within +/- kCoordLimit, so
// that widths, offsets and differences computed in 64 bits or in doubles stay exact.
using Coord = std::int32_t;
inline constexpr std::int64_t kCoordLimit = std::int64_t{1} << 30;

struct Point {
    Coord x = 0;
    Coord y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A closed axis-aligned box in the continuous plane; empty when x0 > x1 or y0 > y1.
struct Box {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    bool empty() const { return x0 > x1 || y0 > y1; }
    Box united(const Box& o) const;
    bool intersects(const Box& o) const {
        return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
    Box widened(double by) const {
        return empty() ? *this : Box{x0 - by, y0 - by, x1 + by, y1 + by};
    }
    friend bool operator==(const Box&, const Box&) = default;
};

// The box with two opposite corners given in either order.
Box box_from_corners(double ax, double ay, double bx, double by);

// The same for whole pixels: the top-left and the bottom-right corner of the box that two
// opposite corners span, as rectangles and ellipses keep them.
inline std::pair<Point, Point> ordered_corners(Point a, Point b) {
    return {Point{std::min(a.x, b.x), std::min(a.y, b.y)},
            Point{std::max(a.x, b.x), std::max(a.y, b.y)}};
}

enum class Kind : std::uint8_t { rectangle, ellipse, line, text };

// What the geometry needs to know of an item. Rectangles and ellipses give their two box
// corners, already ordered; lines give two or more points; a text gives its centre.
struct Shape {
    Kind kind = Kind::rectangle;
    std::span<const Point> points;
    double width = 1;     // outline or line width
    bool filled = false;  // a rectangle or ellipse that draws a fill
    double text_width = 0;
    double text_height = 0;
};

// The bounding box of the drawn area (empty when the item draws nothing).
Box bounds(const Shape& s);

// Whether the drawn area comes within `distance` of the point.
bool within(const Shape& s, double px, double py, double distance);

// Whether the drawn area and the box share some area. Areas that only touch along an edge
// or at a corner do not overlap, and a box of no area overlaps nothing.
bool overlaps(const Shape& s, const Box& box);

// Where two segments of a line, a to b and b to c, both of the width, meet at b with a bend
// of up to an eighth of a turn, as a freehand line's motions bend along a curve, their butt
// ends leave a wedge open on the outside of the bend, from b out to the two ends' outer
// corners: a joint fills it with the triangle of b and those two corners, as a bevelled
// joint does. Gives that triangle's corners, b first, and nothing where the line goes
// straight on or either segment has no length. A sharper bend, as at a corner or where a
// stroke turns back, keeps its two butt ends: the strokes of a coloured-in area turn back
// at its edge by the hundred, and their joints would pile beyond it over pixels that none
// of them covers wholly, so that a repaint there could leave none of them out.
using JointCorners = std::array<std::pair<double, double>, 3>;
std::optional<JointCorners> joint_corners(Point a, Point b, Point c, double width);
// The box of those corners, empty where there are none.
Box joint_box(Point a, Point b, Point c, double width);

// Lower-level pieces, exposed for their own tests.
double distance_to_box(const Box& b, double px, double py);
double distance_to_segment_band(Point a, Point b, double width, double px, double py);
bool segment_band_overlaps(Point a, Point b, double width, const Box& box);
// Distance from a point to the curve of the ellipse with semi-axes ea, eb centred at the origin.
double distance_to_ellipse_curve(double ea, double eb, double px, double py);

}  // namespace canvas
