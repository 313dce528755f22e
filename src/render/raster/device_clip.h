#pragma once

#include <QPainter>
#include <QRegion>

namespace render {

// Clips a painter and keeps where, in its device's pixels. Qt gives a clip back only in the
// painter's logical coordinates, rounded again on the way, and what writes pixels directly
// (see LineJoint) must change none outside the clip; so the painters here that clip hold one
// of these while they paint. The device pixels are the region mapped by the painter's device
// transform as the clip is set, which is how Qt rounds a clip to the pixels it paints.
class DeviceClip {
  public:
    // Clips the painter to the region in its coordinates as they are now, with `op`.
    DeviceClip(QPainter& painter, const QRegion& region, Qt::ClipOperation op = Qt::ReplaceClip);
    ~DeviceClip();
    DeviceClip(const DeviceClip&) = delete;
    DeviceClip& operator=(const DeviceClip&) = delete;

    // The device pixels to which the painter is clipped, when one of these clipped it, and
    // its clip was not unknown before an intersection; none otherwise.
    static const QRegion* of(const QPainter& painter);

  private:
    const QPainter* painter_;
};

}  // namespace render
