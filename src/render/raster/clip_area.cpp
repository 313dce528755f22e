#include "render/raster/clip_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

bool meets(double x0, double y0, double x1, double y1, const QRectF& r) {
    return std::min(x0, x1) <= r.right() && std::max(x0, x1) >= r.left() &&
           std::min(y0, y1) <= r.bottom() && std::max(y0, y1) >= r.top();
}

// An arc within one quadrant runs one way in x and in y, so its endpoints bound it, and so
// does its chord: where that box misses the clip area, the chord may stand for the arc.
void add_arc(QPolygonF& out, QPointF c, double a, double b, double t0, double t1,
             const QRectF& clip, double tolerance, int depth) {
    const QPointF p0 = c + QPointF(a * std::cos(t0), b * std::sin(t0));
    const QPointF p1 = c + QPointF(a * std::cos(t1), b * std::sin(t1));
    const double sagitta = std::max(a, b) * (1 - std::cos((t1 - t0) / 2));
    // The depth only caps the recursion, well past need: at the largest semi-axis that the
    // coordinate range allows, a quarter turn halved 17 times bends less than the default
    // tolerance, and halved 27 times its sagitta rounds to zero, where even a tolerance of
    // zero stops.
    if (depth >= 40 || sagitta <= tolerance || !meets(p0.x(), p0.y(), p1.x(), p1.y(), clip)) {
        out << p1;
        return;
    }
    const double tm = (t0 + t1) / 2;
    add_arc(out, c, a, b, t0, tm, clip, tolerance, depth + 1);
    add_arc(out, c, a, b, tm, t1, clip, tolerance, depth + 1);
}

}  // namespace

QRectF clip_area(const QRect& canvas) {
    const canvas::Box b = canvas_box(canvas);
    const double m = kClipMargin;
    return QRectF(QPointF(b.x0 - m, b.y0 - m), QPointF(b.x1 + m, b.y1 + m));
}

bool within_clip(const QRectF& bounds, const QRectF& clip) {
    return bounds.left() >= clip.left() && bounds.right() <= clip.right() &&
           bounds.top() >= clip.top() && bounds.bottom() <= clip.bottom();
}

// Sutherland and Hodgman's clipping against the rectangle's four sides in turn.
QPolygonF cut_to(const QPolygonF& polygon, const QRectF& r) {
    QPolygonF in = polygon;
    for (int side = 0; side < 4 && !in.isEmpty(); ++side) {
        auto keep = [&](const QPointF& p) {
            switch (side) {
                case 0:
                    return p.x() >= r.left();
                case 1:
                    return p.x() <= r.right();
                case 2:
                    return p.y() >= r.top();
                default:
                    return p.y() <= r.bottom();
            }
        };
        auto cut = [&](const QPointF& p, const QPointF& q) {
            const double edge = side == 0   ? r.left()
                                : side == 1 ? r.right()
                                : side == 2 ? r.top()
                                            : r.bottom();
            const double t =
                side < 2 ? (edge - p.x()) / (q.x() - p.x()) : (edge - p.y()) / (q.y() - p.y());
            return p + (q - p) * t;
        };
        QPolygonF out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF& p = in[i];
            const QPointF& q = in[(i + 1) % in.size()];
            if (keep(p)) {
                out << p;
                if (!keep(q)) out << cut(p, q);
            } else if (keep(q)) {
                out << cut(p, q);
            }
        }
        in = out;
    }
    return in;
}

QPolygonF ellipse_in_clip(QPointF centre, double a, double b, const QRectF& clip,
                          double tolerance) {
    QPolygonF out;
    out << centre + QPointF(a, 0);
    for (int q = 0; q < 4; ++q) {
        const double quarter = std::numbers::pi / 2;
        add_arc(out, centre, a, b, q * quarter, (q + 1) * quarter, clip, tolerance, 0);
    }
    return cut_to(out, clip);
}

}  // namespace render
