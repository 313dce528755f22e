#include "render/coverage/segment_joint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "render/qt_conversions/pixel_grid.h"

namespace render::coverage {
namespace {

// The sector's arc is drawn as chords that fall short of it by at most this much, in device
// pixels: a sixty-fourth of a pixel is a quarter of a level of coverage along it.
constexpr double kArcSlack = 1.0 / 64;
// At most this many chords, which a half circle of radius 40 device pixels needs at the
// slack above, as a width of 40 on a screen twice as fine would: wider joints take a coarser
// arc, which never reaches beyond the true one.
constexpr int kMostChords = 24;
// A share of a pixel below this, a quarter of a level, changes nothing that shows: the joint
// leaves the band's own paint there, as its own rounding could otherwise decide either way.
constexpr double kLeastShare = 1.0 / 1024;
// Where the joint falls within its pixel, held to this step so that a repaint of a part of
// the canvas on an image of its own, shifted by whole pixels, works out every share alike.
constexpr double kPlaceStep = 1.0 / (1 << 20);

QRect pixels_around(std::span<const Vertex> points) {
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Vertex& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))),
                 QPoint(int(std::floor(x1)), int(std::floor(y1))));
}

// The sector between the outer corners of the two ends, about the point where they meet, as
// offsets from it in canvas coordinates: the point, the earlier end's outer corner, the arc,
// the later start's outer corner. Empty where the line goes straight on.
std::vector<QPointF> sector(canvas::Point from, canvas::Point at, canvas::Point to, double radius,
                            double device_radius) {
    const double ax = double(at.x) - from.x, ay = double(at.y) - from.y;
    const double bx = double(to.x) - at.x, by = double(to.y) - at.y;
    const double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (turn == 0) return {};
    // The outer side is the one the line turns away from: left of the way for a bend to the
    // right, in a plane whose y grows downwards.
    const double side = turn > 0 ? -1 : 1;
    const double start = std::atan2(ay, ax) + side * std::numbers::pi / 2;
    const double step = 2 * std::acos(std::max(0.0, 1 - kArcSlack / device_radius));
    const int chords =
        std::clamp(int(std::ceil(std::abs(turn) / std::max(step, 1e-9))), 1, kMostChords);
    std::vector<QPointF> out;
    out.reserve(std::size_t(chords) + 2);
    out.push_back(QPointF(0, 0));
    for (int i = 0; i <= chords; ++i) {
        const double angle = start + turn * i / chords;
        out.push_back(QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return out;
}

}  // namespace

SegmentJoint::SegmentJoint(const QTransform& to_device, const canvas::ItemRef& segment) {
    const canvas::Point from = segment.continues_from.value_or(segment.points[0]);
    const canvas::Point start = segment.points[0], end = segment.points[1];
    // Everything is worked out about the point where the segments meet, in device pixels
    // from the corner of the pixel that holds it.
    const double scale = to_device.m11();
    const QPointF at = to_device.map(QPointF(start.x, start.y));
    origin_ = QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    const double fx = std::round((at.x() - origin_.x()) / kPlaceStep) * kPlaceStep;
    const double fy = std::round((at.y() - origin_.y()) / kPlaceStep) * kPlaceStep;
    auto local = [&](double x, double y) {
        return Vertex{(x - start.x) * scale + fx, (y - start.y) * scale + fy};
    };
    auto band = [&](canvas::Point a, canvas::Point b) {
        const std::array<QPointF, 4> c = segment_band(a, b, segment.width);
        std::array<Vertex, 4> out;
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = local(c[i].x(), c[i].y());
        return out;
    };
    const std::array<Vertex, 4> e = band(from, start), l = band(start, end);
    earlier_ = ConvexPolygon(e);
    later_ = ConvexPolygon(l);
    both_ = earlier_.inside(later_);
    // segment_band gives the corners as a + n, b + n, b - n, a - n.
    end_of_earlier_ = {e[1], e[2]};
    start_of_later_ = {l[3], l[0]};
    const std::array<Vertex, 4> edges = {e[1], e[2], l[3], l[0]};
    reach_ = pixels_around(edges);
    const double radius = segment.width / 2.0;
    const std::vector<QPointF> arc = sector(from, start, end, radius, radius * scale);
    if (arc.size() >= 3) {
        std::vector<Vertex> corners;
        for (const QPointF& p : arc)
            corners.push_back(local(start.x + p.x(), start.y + p.y()));
        sector_ = ConvexPolygon(corners);
        reach_ |= pixels_around(corners);
    }
    reach_.translate(origin_);
}

// The pixel's corners do not all lie on one side of the edge's line, and the box of the
// edge's ends meets the pixel.
bool SegmentJoint::Edge::crosses(int x, int y) const {
    if (std::max(from.x, to.x) < x || std::min(from.x, to.x) > x + 1 ||
        std::max(from.y, to.y) < y || std::min(from.y, to.y) > y + 1)
        return false;
    const double dx = to.x - from.x, dy = to.y - from.y;
    auto side = [&](double px, double py) { return dx * (py - from.y) - dy * (px - from.x); };
    const double s[] = {side(x, y), side(x + 1, y), side(x, y + 1), side(x + 1, y + 1)};
    return !(std::all_of(std::begin(s), std::end(s), [](double v) { return v > 0; }) ||
             std::all_of(std::begin(s), std::end(s), [](double v) { return v < 0; }));
}

bool SegmentJoint::touches(int x, int y) const {
    x -= origin_.x();
    y -= origin_.y();
    return end_of_earlier_.crosses(x, y) || start_of_later_.crosses(x, y) ||
           sector_.share_of_pixel(x, y) >= kLeastShare;
}

std::optional<double> SegmentJoint::later_share(int x, int y) const {
    x -= origin_.x();
    y -= origin_.y();
    const double a = earlier_.share_of_pixel(x, y);
    if (a >= 1 - kLeastShare) return std::nullopt;
    const double fill = sector_.share_of_pixel(x, y);
    const bool filled = fill >= kLeastShare, under = a >= kLeastShare;
    if (!filled && !under) return std::nullopt;
    const double b = later_.share_of_pixel(x, y);
    if (!filled && b < kLeastShare) return std::nullopt;
    const double overlap = both_.empty() || !under ? 0 : both_.share_of_pixel(x, y);
    const double together = std::min(1.0, a + b - overlap + (filled ? fill : 0));
    return std::clamp((together - a) / (1 - a), 0.0, 1.0);
}

}  // namespace render::coverage
