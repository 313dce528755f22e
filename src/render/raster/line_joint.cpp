#include "render/raster/line_joint.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/raster/device_clip.h"

namespace render {
namespace {

// Opaque or premultiplied pixels of 32 bits, whose four channels blend alike.
bool mendable(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ||
           image.format() == QImage::Format_ARGB32_Premultiplied;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t colour, double share) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double u = (under >> shift) & 0xff, c = (colour >> shift) & 0xff;
        out |= std::uint32_t(std::lround(u + (c - u) * share)) << shift;
    }
    return out;
}

// The pixel in the image's own buffer, which the painter paints on: scanLine() would copy
// the pixels of an image whose data another image shares.
std::uint32_t& pixel_at(QImage& image, int x, int y) {
    return const_cast<std::uint32_t*>(
        reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)))[x];
}

// The pixels kept before the band is painted: one list a thread, as each paints one item at
// a time.
thread_local std::vector<std::pair<QPoint, std::uint32_t>> kept;

}  // namespace

LineJoint::LineJoint(QPainter& painter, const canvas::ItemRef& segment) {
    if (!segment.continues_from || segment.points.size() != 2 || !painter.device() ||
        painter.device()->devType() != QInternal::Image)
        return;
    QImage& image = *static_cast<QImage*>(painter.device());
    const QTransform& to_device = painter.deviceTransform();
    if (!mendable(image) || to_device.type() > QTransform::TxScale ||
        to_device.m11() != to_device.m22())
        return;
    const QRegion* clip = painter.hasClipping() ? DeviceClip::of(painter) : nullptr;
    if (painter.hasClipping() && !clip) return;  // where it may paint is not known
    joint_.emplace(to_device, segment);
    const QRect around =
        joint_->reach() & (clip ? clip->boundingRect() & image.rect() : image.rect());
    kept.clear();
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (joint_->touches(x, y) && (!clip || clip->contains(QPoint(x, y))))
                kept.push_back({QPoint(x, y), pixel_at(image, x, y)});
        }
    }
    if (!kept.empty()) image_ = &image;
}

void LineJoint::mend(const QColor& colour) {
    if (!image_) return;
    const std::uint32_t paint = colour.rgba();
    for (const auto& [at, under] : kept) {
        if (const std::optional<double> share = joint_->later_share(at.x(), at.y()))
            pixel_at(*image_, at.x(), at.y()) = blend(under, paint, *share);
    }
    image_ = nullptr;
}

}  // namespace render
