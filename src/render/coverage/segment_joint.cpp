#include "render/coverage/segment_joint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/qt_conversions/pixel_grid.h"

namespace render::coverage {
namespace {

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
    const double ax = double(start.x) - from.x, ay = double(start.y) - from.y;
    const double bx = double(end.x) - start.x, by = double(end.y) - start.y;
    const double turn = ax * by - ay * bx;
    straight_on_ = turn == 0 && ax * bx + ay * by > 0;
    // segment_band gives the corners as a + n, b + n, b - n, a - n.
    end_of_earlier_ = {e[1], e[2]};
    start_of_later_ = {l[3], l[0]};
    const std::array<Vertex, 4> edges = {e[1], e[2], l[3], l[0]};
    reach_ = pixels_around(edges);
    if (turn != 0) {
        // The inner side is right of the way for a bend to the right, in a plane whose y
        // grows downwards: the normal of the line along half the way, turned to that side.
        const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
        const double mx = ax / la + bx / lb, my = ay / la + by / lb;
        const double m = std::sqrt(mx * mx + my * my);
        if (m > 1e-9) {
            const double side = turn > 0 ? 1 : -1;
            inner_nx_ = -side * my / m;
            inner_ny_ = side * mx / m;
            const Vertex p = local(start.x, start.y);
            inner_c_ = inner_nx_ * p.x + inner_ny_ * p.y;
        }
    }
    // The triangle that fills a gentle bend's wedge is worked out only for a pixel that needs
    // its share.
    if (const canvas::Box box = canvas::joint_box(from, start, end, segment.width); !box.empty()) {
        const std::array<Vertex, 2> corners = {local(box.x0, box.y0), local(box.x1, box.y1)};
        sector_pixels_ = pixels_around(corners);
        reach_ |= sector_pixels_;
    }
    if (!straight_on_) {
        // The inner ends: of the earlier's end, the corner on the inner side, and so of the
        // later's start. The bands overlap between those corners, the point where the ends
        // meet and the point where the inner sides cross, which along a gentle bend lies
        // within a pixel of the corners; where it does not, or the sides do not cross, a
        // pixel more around the corners is taken.
        const double ix = inner_nx_, iy = inner_ny_;
        auto inner_end = [&](const Vertex& p, const Vertex& q) {
            return ix * p.x + iy * p.y >= ix * q.x + iy * q.y ? p : q;
        };
        const Vertex ce = inner_end(e[1], e[2]), cl = inner_end(l[3], l[0]);
        const std::array<Vertex, 2> ends = {ce, cl};
        inner_corners_ = pixels_around(ends).adjusted(-1, -1, 1, 1);
        // ce + s a = cl + t b, along the earlier's way a and the later's b.
        const double cross = ax * by - ay * bx;
        if (cross != 0) {
            const double s = ((cl.x - ce.x) * by - (cl.y - ce.y) * bx) / cross;
            const Vertex meet{ce.x + s * ax, ce.y + s * ay};
            const std::array<Vertex, 3> kite = {ce, cl, meet};
            const QRect tight = pixels_around(kite);
            if (inner_corners_.contains(tight)) inner_corners_ = tight;
        }
        reach_ |= inner_corners_;
    }
    place_ = {from, start, end, segment.width, scale, fx, fy};
    reach_.translate(origin_);
}

const ConvexPolygon& SegmentJoint::sector() const {
    if (!sector_) {
        sector_.emplace();
        const Place& p = place_;
        if (const auto corners = canvas::joint_corners(p.from, p.start, p.end, p.width)) {
            std::array<Vertex, 3> local;
            for (std::size_t i = 0; i < 3; ++i)
                local[i] = {((*corners)[i].first - p.start.x) * p.scale + p.fx,
                            ((*corners)[i].second - p.start.y) * p.scale + p.fy};
            *sector_ = ConvexPolygon(local);
        }
    }
    return *sector_;
}

// Row by row, the pixels between where the edge enters the row and where it leaves it.
template <class Visit>
void SegmentJoint::Edge::each_pixel(const Visit& visit) const {
    const Vertex top = from.y <= to.y ? from : to, bottom = from.y <= to.y ? to : from;
    const int first = int(std::floor(top.y)), last = int(std::floor(bottom.y));
    const double dy = bottom.y - top.y;
    for (int row = first; row <= last; ++row) {
        const double y0 = std::max(top.y, double(row)), y1 = std::min(bottom.y, row + 1.0);
        const double x0 = dy > 0 ? top.x + (bottom.x - top.x) * (y0 - top.y) / dy : top.x;
        const double x1 = dy > 0 ? top.x + (bottom.x - top.x) * (y1 - top.y) / dy : bottom.x;
        for (int x = int(std::floor(std::min(x0, x1))); x <= int(std::floor(std::max(x0, x1))); ++x)
            visit(x, row);
    }
}

void SegmentJoint::mended(const QRect& within, std::vector<Mended>& out) const {
    out.clear();
    const QRect area = reach_.translated(-origin_) & within.translated(-origin_);
    if (area.isEmpty()) return;
    // One flag a pixel of the area, so that a pixel that both edges and the sector reach is
    // taken once.
    thread_local std::vector<std::uint8_t> seen;
    seen.assign(std::size_t(area.width()) * std::size_t(area.height()), 0);
    auto take = [&](int x, int y) {
        if (!holds(area, x, y)) return;
        std::uint8_t& s = seen[std::size_t(y - area.top()) * std::size_t(area.width()) +
                               std::size_t(x - area.left())];
        if (s) return;
        s = 1;
        if (const std::optional<double> share = later_share(x, y))
            out.push_back({x + origin_.x(), y + origin_.y(), *share});
    };
    end_of_earlier_.each_pixel(take);
    start_of_later_.each_pixel(take);
    const QRect corners = inner_corners_ & area;
    for (int y = corners.top(); y <= corners.bottom(); ++y) {
        for (int x = corners.left(); x <= corners.right(); ++x)
            take(x, y);
    }
    // Beyond the edges, only the pixels that the triangle reaches change.
    const QRect wedge = sector_pixels_ & area;
    for (int y = wedge.top(); y <= wedge.bottom(); ++y) {
        for (int x = wedge.left(); x <= wedge.right(); ++x) {
            if (sector().may_meet(x, y)) take(x, y);
        }
    }
}

// Most pixels along the edges where the bands meet lie short of both bands' far ends and
// between their sides, where the two together cover all of each: going straight on, or on
// the inside of a bend, where they overlap. Those take the line's colour with no area worked
// out; the rest, along the line's rims and the wedge on the outside of a bend, do.
std::optional<double> SegmentJoint::later_share(int x, int y) const {
    // Edges 0 and 2 of a band are its sides, 1 its end and 3 its start (see segment_band).
    // Turning straight back, the later band lies over the earlier, and nothing is inside.
    const bool bends = inner_nx_ != 0 || inner_ny_ != 0;
    const double side = inner_nx_ * (x + 0.5) + inner_ny_ * (y + 0.5) - inner_c_;
    const double reach = (std::abs(inner_nx_) + std::abs(inner_ny_)) / 2;
    const bool inner = straight_on_ || (bends && side >= reach);
    // The earlier band lies before its end and the later beyond its start, which meet on the
    // inner side of the line along half the way: a pixel wholly beyond it on the outer side
    // has no part that both cover.
    const bool outer = bends && side <= -reach;
    if (inner && earlier_.inside_edge(x, y, 0) && earlier_.inside_edge(x, y, 2) &&
        earlier_.inside_edge(x, y, 3) && later_.inside_edge(x, y, 0) &&
        later_.inside_edge(x, y, 2) && later_.inside_edge(x, y, 1)) {
        if (earlier_.inside_edge(x, y, 1)) return std::nullopt;  // the earlier covers it all
        return 1.0;
    }
    // Where the later band covers the pixel wholly, its own paint gives the line's colour.
    if (later_.inside_edge(x, y, 0) && later_.inside_edge(x, y, 1) && later_.inside_edge(x, y, 2) &&
        later_.inside_edge(x, y, 3))
        return std::nullopt;
    const double a = earlier_.share_of_pixel(x, y);
    if (a >= 1 - kLeastShare) return std::nullopt;
    const double b = later_.share_of_pixel(x, y);
    if (b >= 1) return std::nullopt;
    const double fill = holds(sector_pixels_, x, y) ? sector().share_of_pixel(x, y) : 0;
    const bool filled = fill >= kLeastShare, under = a >= kLeastShare;
    if (!filled && (!under || b < kLeastShare)) return std::nullopt;
    const double overlap =
        !under || b <= 0 || straight_on_ || outer ? 0 : earlier_.share_in_both(x, y, later_);
    const double together = std::min(1.0, a + b - overlap + (filled ? fill : 0));
    return std::clamp((together - a) / (1 - a), 0.0, 1.0);
}

}  // namespace render::coverage
