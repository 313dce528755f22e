#include "render/qt_conversions/pixel_grid.h"

#include <algorithm>
#include <cmath>

namespace render {

QRect device_rect(const canvas::Box& b, const QRect& limit, double scale) {
    if (b.empty()) return {};
    const double x0 = std::floor(scale * (b.x0 + kPixelCentre)) - 1;
    const double y0 = std::floor(scale * (b.y0 + kPixelCentre)) - 1;
    const double x1 = std::ceil(scale * (b.x1 + kPixelCentre)) + 1;
    const double y1 = std::ceil(scale * (b.y1 + kPixelCentre)) + 1;
    const double lx0 = limit.left(), ly0 = limit.top();
    const double lx1 = double(limit.right()) + 1, ly1 = double(limit.bottom()) + 1;
    const double cx0 = std::max(x0, lx0), cy0 = std::max(y0, ly0);
    const double cx1 = std::min(x1, lx1), cy1 = std::min(y1, ly1);
    if (cx0 >= cx1 || cy0 >= cy1) return {};
    return QRect(int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0));
}

canvas::Box canvas_box(const QRect& r, double scale) {
    return {r.left() / scale - kPixelCentre, r.top() / scale - kPixelCentre,
            (r.right() + 1) / scale - kPixelCentre, (r.bottom() + 1) / scale - kPixelCentre};
}

// A transform made from its six factors works out its type, which its every mapping asks
// for, again at its first use; a shift alone is made knowing it.
QTransform canvas_to_device(double scale, QPoint origin) {
    const double dx = scale * kPixelCentre - origin.x(), dy = scale * kPixelCentre - origin.y();
    if (scale == 1) return QTransform::fromTranslate(dx, dy);
    return QTransform(scale, 0, 0, scale, dx, dy);
}

// QTransform maps a region under a scale just as a painter maps its clip.
QRegion device_region(const QRegion& logical, double scale) {
    return scale == 1 ? logical : QTransform::fromScale(scale, scale).map(logical);
}

// The quadrilateral that the drawn-area geometry uses for a segment. A level or upright
// segment's band takes its half width exactly, its edges on whole or half coordinates, which
// the rasteriser's fixed point holds as they are: the occlusion map counts on such an edge
// changing no pixel beyond it.
std::array<QPointF, 4> segment_band(canvas::Point a, canvas::Point b, double width) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double k = width / 2 / std::hypot(dx, dy);
    const QPointF n = dy == 0   ? QPointF(0, std::copysign(width / 2, dx))
                      : dx == 0 ? QPointF(-std::copysign(width / 2, dy), 0)
                                : QPointF(-dy * k, dx * k);
    const QPointF pa(a.x, a.y), pb(b.x, b.y);
    return {pa + n, pb + n, pb - n, pa - n};
}

}  // namespace render
