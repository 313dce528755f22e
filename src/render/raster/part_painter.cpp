#include "render/raster/part_painter.h"

#include <cmath>

#include "render/qt_conversions/pixel_grid.h"

namespace render {

PartPainter::PartPainter(QImage& image, const QRegion& region) : pixels_(region.boundingRect()) {
    const qreal ratio = image.devicePixelRatio();
    // At a fractional ratio the logical rectangle need not fall on whole device pixels, so
    // the part reaches out to them and the painter is clipped to the rectangle.
    const QRectF scaled(QPointF(pixels_.topLeft()) * ratio, QSizeF(pixels_.size()) * ratio);
    const QRect device =
        QRect(QPoint(int(std::floor(scaled.left())), int(std::floor(scaled.top()))),
              QPoint(int(std::ceil(scaled.right())) - 1, int(std::ceil(scaled.bottom())) - 1)) &
        image.rect();
    if (device.isEmpty() || image.depth() % 8 != 0) return;
    const qsizetype line = image.bytesPerLine();
    uchar* const first =
        image.bits() + qsizetype(device.y()) * line + qsizetype(device.x()) * (image.depth() / 8);
    part_ = QImage(first, device.width(), device.height(), line, image.format());
    part_.setDevicePixelRatio(ratio);
    painter_.begin(&part_);
    painter_.translate(-device.x() / ratio, -device.y() / ratio);
    if (region.rectCount() > 1 || device.size() != pixels_.size()) clip_.emplace(painter_, region);
}

// Both come before the painter turns to canvas coordinates, in whole logical pixels.
void PartPainter::fill(const QColor& colour) {
    if (active()) painter_.fillRect(pixels_, colour);
}

void PartPainter::copy(const QImage& from, QPoint origin) {
    if (!active()) return;
    const qreal ratio = from.devicePixelRatio();
    const QRect source = pixels_.translated(-origin);
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(pixels_), from,
                       QRectF(QPointF(source.topLeft()) * ratio, QSizeF(source.size()) * ratio));
    painter_.restore();
}

QPainter& PartPainter::canvas() {
    if (!canvas_ && active()) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.translate(kPixelCentre, kPixelCentre);
        canvas_ = true;
    }
    return painter_;
}

}  // namespace render
