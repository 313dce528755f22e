#include "canvas/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace canvas {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool has_area(const Box& b) {
    return b.x0 < b.x1 && b.y0 < b.y1;
}

bool share_area(const Box& a, const Box& b) {
    return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) &&
           std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

bool contains(const Box& outer, const Box& inner) {
    return outer.x0 <= inner.x0 && inner.x1 <= outer.x1 && outer.y0 <= inner.y0 &&
           inner.y1 <= outer.y1;
}

Box intersection(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The outline band of a rectangle or ellipse lies between the edge pushed out and pulled
// in by half the width; the pulled-in edge only exists while it still encloses some area.
struct Frame {
    double cx, cy;  // centre
    double a, b;    // half sizes of the box
    double h;       // half the outline width
    bool inner_has_area() const { return a - h > 0 && b - h > 0; }
};

Frame frame_of(const Shape& s) {
    const Point p = s.points[0], q = s.points[1];
    return {(double(p.x) + q.x) / 2, (double(p.y) + q.y) / 2, (double(q.x) - p.x) / 2,
            (double(q.y) - p.y) / 2, s.width / 2};
}

// An outline of no width draws nothing, so a hollow shape without width has no area.
bool draws_nothing(const Shape& s) {
    switch (s.kind) {
        case Kind::rectangle:
        case Kind::ellipse:
            return !s.filled && s.width <= 0;
        case Kind::line:
            return s.width <= 0;
        case Kind::text:
            return s.text_width <= 0 || s.text_height <= 0;
    }
    return true;
}

// ---- rectangles

Box rect_outer(const Frame& f) {
    return {f.cx - f.a - f.h, f.cy - f.b - f.h, f.cx + f.a + f.h, f.cy + f.b + f.h};
}
Box rect_inner(const Frame& f) {
    return {f.cx - f.a + f.h, f.cy - f.b + f.h, f.cx + f.a - f.h, f.cy + f.b - f.h};
}

bool rect_within(const Shape& s, double px, double py, double distance) {
    const Frame f = frame_of(s);
    const Box outer = rect_outer(f);
    if (!s.filled && f.inner_has_area()) {
        const Box in = rect_inner(f);
        if (in.x0 < px && px < in.x1 && in.y0 < py && py < in.y1) {
            return std::min({px - in.x0, in.x1 - px, py - in.y0, in.y1 - py}) <= distance;
        }
    }
    return distance_to_box(outer, px, py) <= distance;
}

bool rect_overlaps(const Shape& s, const Box& box) {
    const Frame f = frame_of(s);
    const Box outer = rect_outer(f);
    if (!share_area(outer, box)) return false;
    if (s.filled || !f.inner_has_area()) return true;
    // The part of the box inside the outer edge misses the band only if it lies wholly
    // within the inner edge.
    return !contains(rect_inner(f), intersection(outer, box));
}

// ---- ellipses

double ellipse_value(double ea, double eb, double x, double y) {
    const double u = x / ea, v = y / eb;
    return u * u + v * v;
}

bool ellipse_within(const Shape& s, double px, double py, double distance) {
    const Frame f = frame_of(s);
    const double oa = f.a + f.h, ob = f.b + f.h;
    if (oa <= 0 || ob <= 0) return false;
    const double qx = px - f.cx, qy = py - f.cy;
    const double outer = ellipse_value(oa, ob, qx, qy);
    if (outer > 1) {
        // Scaling the outer ellipse by 1 + distance / (its smaller semi-axis) covers every
        // point within that distance of it, so points beyond need no exact distance.
        const double grow = 1 + distance / std::min(oa, ob);
        if (outer > grow * grow) return false;
        return distance_to_ellipse_curve(oa, ob, qx, qy) <= distance;
    }
    if (s.filled || !f.inner_has_area()) return true;
    const double ia = f.a - f.h, ib = f.b - f.h;
    const double inner = ellipse_value(ia, ib, qx, qy);
    if (inner >= 1) return true;  // on the band
    const double shrink = 1 - distance / std::min(ia, ib);
    if (shrink > 0 && inner < shrink * shrink * (1 - 1e-9)) return false;
    return distance_to_ellipse_curve(ia, ib, qx, qy) <= distance;
}

bool ellipse_overlaps(const Shape& s, const Box& box) {
    const Frame f = frame_of(s);
    const double oa = f.a + f.h, ob = f.b + f.h;
    if (oa <= 0 || ob <= 0) return false;
    // The point of the box nearest the centre, in the ellipse's own scaled metric, is the
    // centre clamped into the box; the open ellipse meets the box's area exactly when it
    // holds that point.
    const double nx = std::clamp(f.cx, box.x0, box.x1) - f.cx;
    const double ny = std::clamp(f.cy, box.y0, box.y1) - f.cy;
    if (ellipse_value(oa, ob, nx, ny) >= 1) return false;
    if (s.filled || !f.inner_has_area()) return true;
    // The inner ellipse is convex: the box lies within it when its four corners do.
    const double ia = f.a - f.h, ib = f.b - f.h;
    for (const double x : {box.x0, box.x1}) {
        for (const double y : {box.y0, box.y1}) {
            if (ellipse_value(ia, ib, x - f.cx, y - f.cy) > 1) return true;
        }
    }
    return false;
}

// ---- lines

struct SegmentFrame {
    double ux, uy;  // unit direction
    double length;
};

bool segment_frame(Point a, Point b, SegmentFrame& out) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0) return false;
    out = {dx / length, dy / length, length};
    return true;
}

// The bounds of the band of half width h about the segment whose frame is f.
Box band_bounds(Point a, Point b, double h, const SegmentFrame& f) {
    const double nx = -f.uy * h, ny = f.ux * h;
    const double xs[] = {a.x + nx, a.x - nx, b.x + nx, b.x - nx};
    const double ys[] = {a.y + ny, a.y - ny, b.y + ny, b.y - ny};
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
}

Box segment_band_bounds(Point a, Point b, double width) {
    SegmentFrame f;
    if (width <= 0 || !segment_frame(a, b, f)) return {};
    return band_bounds(a, b, width / 2, f);
}

// ---- texts

Box text_box(const Shape& s) {
    const Point c = s.points[0];
    return {c.x - s.text_width / 2, c.y - s.text_height / 2, c.x + s.text_width / 2,
            c.y + s.text_height / 2};
}

}  // namespace

Box Box::united(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Box box_from_corners(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

double distance_to_box(const Box& b, double px, double py) {
    if (b.empty()) return kInfinity;
    const double dx = std::max({b.x0 - px, 0.0, px - b.x1});
    const double dy = std::max({b.y0 - py, 0.0, py - b.y1});
    return std::hypot(dx, dy);
}

double distance_to_segment_band(Point a, Point b, double width, double px, double py) {
    SegmentFrame f;
    if (width <= 0 || !segment_frame(a, b, f)) return kInfinity;
    const double rx = px - a.x, ry = py - a.y;
    const double along = rx * f.ux + ry * f.uy;
    const double across = std::abs(ry * f.ux - rx * f.uy);
    const double du = std::max({-along, 0.0, along - f.length});
    const double dv = std::max(across - width / 2, 0.0);
    return std::hypot(du, dv);
}

bool segment_band_overlaps(Point a, Point b, double width, const Box& box) {
    SegmentFrame f;
    if (width <= 0 || !has_area(box) || !segment_frame(a, b, f)) return false;
    // Separating axes: the box's two axes (covered by the band's bounding box) and the
    // band's own two. The shapes share area unless some axis keeps them apart or touching.
    // The frame serves the bounds too: a repaint asks this of every item whose box meets
    // what it repaints, thousands in a pile, and the length is the dearest part of it.
    const double h = width / 2;
    if (!share_area(band_bounds(a, b, h, f), box)) return false;
    const double cx[] = {box.x0, box.x1, box.x1, box.x0};
    const double cy[] = {box.y0, box.y0, box.y1, box.y1};
    const double axes[2][2] = {{f.ux, f.uy}, {-f.uy, f.ux}};
    const double band_lo[2] = {0, -h}, band_hi[2] = {f.length, h};
    for (int k = 0; k < 2; ++k) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int i = 0; i < 4; ++i) {
            const double t = (cx[i] - a.x) * axes[k][0] + (cy[i] - a.y) * axes[k][1];
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        if (std::max(lo, band_lo[k]) >= std::min(hi, band_hi[k])) return false;
    }
    return true;
}

// The distance from a point to an ellipse's curve has no closed form (it is the root of a
// quartic), so it is found by bisection on the one root that matters, after folding the
// point into the first quadrant. The bisection stops when the interval can no longer
// shrink in doubles, which makes the answer exact to the last bit or so.
double distance_to_ellipse_curve(double ea, double eb, double px, double py) {
    double y0 = std::abs(px), y1 = std::abs(py);
    double e0 = ea, e1 = eb;
    if (e0 < e1) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    if (y1 > 0) {
        if (y0 > 0) {
            const double z0 = y0 / e0, z1 = y1 / e1;
            double g = z0 * z0 + z1 * z1 - 1;
            if (g == 0) return 0;
            const double r0 = (e0 / e1) * (e0 / e1);
            const double n0 = r0 * z0;
            double s0 = z1 - 1;
            double s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1;
            double s = 0;
            // Each pass halves the interval, which starts narrower than 2^64 for semi-axes
            // from half a pixel to the coordinate range and cannot shrink below the spacing
            // of the smallest doubles, 2^-1074: under 1140 passes end it by the break, and
            // the bound only ends the loop should a NaN come in.
            for (int i = 0; i < 1200; ++i) {
                s = (s0 + s1) / 2;
                if (s == s0 || s == s1) break;
                const double t0 = n0 / (s + r0), t1 = z1 / (s + 1);
                g = t0 * t0 + t1 * t1 - 1;
                if (g > 0) {
                    s0 = s;
                } else if (g < 0) {
                    s1 = s;
                } else {
                    break;
                }
            }
            const double x0 = r0 * y0 / (s + r0), x1 = y1 / (s + 1);
            return std::hypot(x0 - y0, x1 - y1);
        }
        return std::abs(y1 - e1);
    }
    const double numer = e0 * y0, denom = e0 * e0 - e1 * e1;
    if (numer < denom) {
        const double xde0 = numer / denom;
        const double x0 = e0 * xde0, x1 = e1 * std::sqrt(1 - xde0 * xde0);
        return std::hypot(x0 - y0, x1);
    }
    return std::abs(y0 - e0);
}

Box bounds(const Shape& s) {
    if (draws_nothing(s)) return {};
    switch (s.kind) {
        case Kind::rectangle:
        case Kind::ellipse: {
            const Frame f = frame_of(s);
            const Box outer = rect_outer(f);
            if (s.kind == Kind::ellipse && (f.a + f.h <= 0 || f.b + f.h <= 0)) return {};
            return outer;
        }
        case Kind::line: {
            Box b;
            for (std::size_t i = 1; i < s.points.size(); ++i) {
                b = b.united(segment_band_bounds(s.points[i - 1], s.points[i], s.width));
            }
            return b;
        }
        case Kind::text:
            return text_box(s);
    }
    return {};
}

std::optional<JointCorners> joint_corners(Point a, Point b, Point c, double width) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    const double vx = double(c.x) - b.x, vy = double(c.y) - b.y;
    const double turn = ux * vy - uy * vx, along = ux * vx + uy * vy;
    const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    // Up to an eighth of a turn, the square of the bend's cosine is at least one half.
    if (width <= 0 || turn == 0 || along <= 0 || 2 * along * along < uu * vv) return std::nullopt;
    // Coordinates are held within +/- kCoordLimit, so the squares stay exact enough without
    // hypot, which is a call where a square root is an instruction.
    const double lu = std::sqrt(uu), lv = std::sqrt(vv), r = width / 2;
    // The outer side is left of the way for a bend to the right, in a plane whose y grows
    // downwards, and right of it for a bend to the left.
    const double side = turn > 0 ? 1 : -1;
    return JointCorners{std::pair{double(b.x), double(b.y)},
                        std::pair{b.x + r * side * uy / lu, b.y - r * side * ux / lu},
                        std::pair{b.x + r * side * vy / lv, b.y - r * side * vx / lv}};
}

Box joint_box(Point a, Point b, Point c, double width) {
    const std::optional<JointCorners> corners = joint_corners(a, b, c, width);
    if (!corners) return {};
    Box box;
    for (const auto& [x, y] : *corners)
        box = box.united({x, y, x, y});
    return box;
}

bool within(const Shape& s, double px, double py, double distance) {
    if (draws_nothing(s)) return false;
    switch (s.kind) {
        case Kind::rectangle:
            return rect_within(s, px, py, distance);
        case Kind::ellipse:
            return ellipse_within(s, px, py, distance);
        case Kind::line:
            for (std::size_t i = 1; i < s.points.size(); ++i) {
                if (distance_to_segment_band(s.points[i - 1], s.points[i], s.width, px, py) <=
                    distance) {
                    return true;
                }
            }
            return false;
        case Kind::text:
            return distance_to_box(text_box(s), px, py) <= distance;
    }
    return false;
}

bool overlaps(const Shape& s, const Box& box) {
    if (!has_area(box) || draws_nothing(s)) return false;
    switch (s.kind) {
        case Kind::rectangle:
            return rect_overlaps(s, box);
        case Kind::ellipse:
            return ellipse_overlaps(s, box);
        case Kind::line:
            for (std::size_t i = 1; i < s.points.size(); ++i) {
                if (segment_band_overlaps(s.points[i - 1], s.points[i], s.width, box)) return true;
            }
            return false;
        case Kind::text:
            return share_area(text_box(s), box);
    }
    return false;
}

}  // namespace canvas
