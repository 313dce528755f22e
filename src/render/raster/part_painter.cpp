#include "render/raster/part_painter.h"

#include "render/qt_conversions/pixel_grid.h"

namespace render {

// The part is an image of a device pixel ratio of one, whatever the whole image's, so that
// the painter's coordinates are its device pixels and a rectangle of them is filled, copied
// and clipped exactly, as no logical rectangle at a fractional ratio would be.
PartPainter::PartPainter(QImage& image, const QRegion& region)
    : pixels_(region.boundingRect() & image.rect()), scale_(image.devicePixelRatio()) {
    if (pixels_.isEmpty() || image.depth() % 8 != 0) return;
    const qsizetype line = image.bytesPerLine();
    uchar* const first =
        image.bits() + qsizetype(pixels_.y()) * line + qsizetype(pixels_.x()) * (image.depth() / 8);
    part_ = QImage(first, pixels_.width(), pixels_.height(), line, image.format());
    painter_.begin(&part_);
    painter_.translate(-pixels_.x(), -pixels_.y());
    if (region.rectCount() > 1 || pixels_ != region.boundingRect()) clip_.emplace(painter_, region);
}

void PartPainter::fill(const QColor& colour) {
    if (active()) painter_.fillRect(pixels_, colour);
}

void PartPainter::copy(const QImage& from, QPoint origin) {
    if (!active()) return;
    const QRect source = pixels_.translated(-origin);
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(pixels_), from, QRectF(source));
    painter_.restore();
}

QPainter& PartPainter::canvas(QPoint origin) {
    if (!canvas_ && active()) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setWorldTransform(canvas_to_device(scale_, origin + pixels_.topLeft()));
        canvas_ = true;
    }
    return painter_;
}

}  // namespace render
