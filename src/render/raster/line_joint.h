#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "canvas/surface.h"

namespace render {

// Paints a segment over the one it goes on from as the two would be painted as one shape,
// along the edges where they meet (see coverage::SegmentJoint): the pixels there are kept
// before the segment's band is painted, and mended after, from what they held before. So a
// freehand line shows as one stroke, not a row of tiles, and a segment moved away from its
// neighbour shows its own flat end. Elsewhere the band is painted as any other.
class LineJoint {
  public:
    // Whether pixels of the format are mended: opaque or premultiplied pixels of 32 bits,
    // whose four channels blend alike.
    static bool mends(QImage::Format format);

    // Before the segment's band is painted. Does nothing for an item that goes on from no
    // segment, or on a device whose pixels cannot be read back, as a widget's. With `shows`,
    // only the pixels in it, of the painter's device, are mended.
    LineJoint(QPainter& painter, const canvas::ItemRef& segment, const QRect* shows = nullptr);
    // After the band is painted in `colour`. Nothing outside the painter's clip changes; a
    // painter clipped where it is not known (see DeviceClip) gets no mending.
    void mend(const QColor& colour);

  private:
    QImage* image_ = nullptr;  // null when there is nothing to mend
};

}  // namespace render
