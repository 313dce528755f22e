#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <optional>

#include "render/raster/device_clip.h"

namespace render {

// A painter on the part of an image that a rectangle covers, through an image that shares
// that part's pixels and no more. Qt's rasteriser walks an antialiased shape over the whole
// device it paints on, whatever the clip, so a long stroke painted on a whole canvas costs
// its whole length; painted on the part that needs it, it costs what lies there. What it
// paints equals, pixel for pixel, what a painter on the whole image clipped to the
// rectangle paints, as both work on the same device coordinates shifted by whole pixels.
//
// The image's pixels are device pixels, and its device pixel ratio says how many of them lie
// across each of the canvas's (see pixel_grid.h).
class PartPainter {
  public:
    // `region` is in the image's pixels. The painter starts in those coordinates and paints
    // inside the region alone.
    PartPainter(QImage& image, const QRegion& region);
    PartPainter(const PartPainter&) = delete;
    PartPainter& operator=(const PartPainter&) = delete;

    // False when the rectangle lies outside the image: there is nothing to paint on.
    bool active() const { return painter_.isActive(); }
    void fill(const QColor& colour);
    // Copies the part from another image of the same ratio whose top-left pixel lies at
    // `origin`.
    void copy(const QImage& from, QPoint origin = {});
    // The painter, from now on mapping canvas coordinates to pixel centres (see
    // kPixelCentre), with antialiasing on, as paint_item wants it. The image's top-left pixel
    // is the canvas's device pixel `origin`.
    QPainter& canvas(QPoint origin = {});

  private:
    QRect pixels_;
    double scale_;
    QImage part_;
    QPainter painter_;
    std::optional<DeviceClip> clip_;  // given up before the painter ends
    bool canvas_ = false;
};

}  // namespace render
