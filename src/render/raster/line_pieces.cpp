#include "render/raster/line_pieces.h"

#include <algorithm>
#include <cmath>

#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

// The part of a convex polygon between two lines across one axis, lo <= u <= hi. Each cut
// point is found from the ends of the polygon's own edge, never from a point cut before, so
// the two pieces on either side of a cut share it to the last bit.
QPolygonF between(const std::array<QPointF, 4>& polygon, bool along_x, double lo, double hi) {
    auto u = [&](const QPointF& p) { return along_x ? p.x() : p.y(); };
    auto at = [&](const QPointF& p, const QPointF& q, double v) {
        const double t = (v - u(p)) / (u(q) - u(p));
        const double w = along_x ? p.y() + (q.y() - p.y()) * t : p.x() + (q.x() - p.x()) * t;
        return along_x ? QPointF(v, w) : QPointF(w, v);
    };
    QPolygonF out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const QPointF& p = polygon[i];
        const QPointF& q = polygon[(i + 1) % polygon.size()];
        const double up = u(p), uq = u(q);
        if (up >= lo && up <= hi) out << p;
        // The cuts the edge crosses on its way from p to q, in that order.
        if (up < uq) {
            if (up < lo && uq > lo) out << at(p, q, lo);
            if (up < hi && uq > hi) out << at(p, q, hi);
        } else if (up > uq) {
            if (up > hi && uq < hi) out << at(p, q, hi);
            if (up > lo && uq < lo) out << at(p, q, lo);
        }
    }
    return out;
}

}  // namespace

std::vector<QPolygonF> band_pieces(const std::array<QPointF, 4>& band, const QRectF& seen,
                                   double scale) {
    double x0 = band[0].x(), x1 = x0, y0 = band[0].y(), y1 = y0;
    for (const QPointF& c : band) {
        x0 = std::min(x0, c.x());
        x1 = std::max(x1, c.x());
        y0 = std::min(y0, c.y());
        y1 = std::max(y1, c.y());
    }
    const bool along_x = x1 - x0 >= y1 - y0;
    const double lo = along_x ? x0 : y0, hi = along_x ? x1 : y1;
    if (scale * (hi - lo) <= 2 * kPieceLength)
        return {QPolygonF({band[0], band[1], band[2], band[3]})};
    const double from = along_x ? seen.left() : seen.top();
    const double to = along_x ? seen.right() : seen.bottom();
    std::vector<QPolygonF> pieces;
    // The cuts fall where device pixels meet, at whole device coordinates: on a screen whose
    // pixels are the canvas's, half a pixel before a whole canvas coordinate.
    auto canvas_at = [scale](double device) { return device / scale - kPixelCentre; };
    const double first = std::floor(scale * (lo + kPixelCentre) / kPieceLength) * kPieceLength;
    for (double at = first; canvas_at(at) < hi; at += kPieceLength) {
        const double cut = canvas_at(at), next = canvas_at(at + kPieceLength);
        if (next < from || cut > to) continue;
        QPolygonF piece = between(band, along_x, cut, next);
        if (piece.size() < 3 || !piece.boundingRect().intersects(seen)) continue;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace render
