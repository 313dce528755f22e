#include "render/raster/line_joint.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/coverage/segment_joint.h"
#include "render/raster/device_clip.h"

namespace render {
namespace {

// In 1/256 steps of the share, as Qt's own blends are, rounded to the nearest level.
std::uint32_t blend(std::uint32_t under, std::uint32_t colour, double share) {
    const std::uint32_t k = std::uint32_t(share * 256 + 0.5), rest = 256 - k;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t u = (under >> shift) & 0xff, c = (colour >> shift) & 0xff;
        out |= ((u * rest + c * k + 128) >> 8) << shift;
    }
    return out;
}

// The pixel in the image's own buffer, which the painter paints on: scanLine() would copy
// the pixels of an image whose data another image shares.
std::uint32_t& pixel_at(QImage& image, int x, int y) {
    return const_cast<std::uint32_t*>(
        reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)))[x];
}

// The pixels kept before the band is painted, with what they held and the share they take:
// one list a thread, as each paints one item at a time.
struct Kept {
    QPoint at;
    std::uint32_t under;
    double share;
};
thread_local std::vector<Kept> kept;

}  // namespace

bool LineJoint::mends(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

LineJoint::LineJoint(QPainter& painter, const canvas::ItemRef& segment, const QRect* shows) {
    if (!segment.continues_from || segment.points.size() != 2 || !painter.device() ||
        painter.device()->devType() != QInternal::Image)
        return;
    QImage& image = *static_cast<QImage*>(painter.device());
    const QTransform& to_device = painter.deviceTransform();
    if (!mends(image.format()) || to_device.type() > QTransform::TxScale ||
        to_device.m11() != to_device.m22())
        return;
    const QRegion* clip = painter.hasClipping() ? DeviceClip::of(painter) : nullptr;
    if (painter.hasClipping() && !clip) return;  // where it may paint is not known
    // A repaint paints a segment on every square of the canvas it crosses, most of which the
    // joint, at its start, does not reach.
    const QRect limit = (clip ? clip->boundingRect() & image.rect() : image.rect()) &
                        (shows ? *shows : image.rect());
    const canvas::Point at = segment.points[0];
    const canvas::Box around =
        canvas::Box{double(at.x), double(at.y), double(at.x), double(at.y)}.widened(segment.width /
                                                                                    2.0);
    if (!to_device.mapRect(QRectF(QPointF(around.x0, around.y0), QPointF(around.x1, around.y1)))
             .adjusted(-1, -1, 1, 1)
             .intersects(QRectF(limit)))
        return;
    const coverage::SegmentJoint joint(to_device, segment);
    thread_local std::vector<coverage::SegmentJoint::Mended> mended;
    joint.mended(limit, mended);
    kept.clear();
    for (const coverage::SegmentJoint::Mended& m : mended) {
        if (clip && !clip->contains(QPoint(m.x, m.y))) continue;
        kept.push_back({QPoint(m.x, m.y), pixel_at(image, m.x, m.y), m.share});
    }
    if (!kept.empty()) image_ = &image;
}

void LineJoint::mend(const QColor& colour) {
    if (!image_) return;
    const std::uint32_t paint = colour.rgba();
    for (const Kept& k : kept)
        pixel_at(*image_, k.at.x(), k.at.y()) = blend(k.under, paint, k.share);
    image_ = nullptr;
}

}  // namespace render
