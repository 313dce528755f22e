#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRegion>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/pixel_mask.h"

namespace canvas_view {

class CoverMap;

// A painter on the part of an image that a rectangle covers, through an image that shares
// that part's pixels and no more. Qt's rasteriser walks an antialiased shape over the whole
// device it paints on, whatever the clip, so a long stroke painted on a whole canvas costs
// its whole length; painted on the part that needs it, it costs what lies there. What it
// paints equals, pixel for pixel, what a painter on the whole image clipped to the
// rectangle paints, as both work on the same device coordinates shifted by whole pixels.
class PartPainter {
  public:
    // `region` is in the image's logical pixels. The painter starts in those coordinates
    // and paints inside the region alone.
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
    // kPixelCentre), with antialiasing on, as paint_item wants it.
    QPainter& canvas();

  private:
    QRect pixels_;
    QImage part_;
    QPainter painter_;
    bool canvas_ = false;
};

// The band that a segment's stroke fills: the segment pushed out and pulled in by half the
// width, its corners in order around it, in canvas coordinates. The cover map takes the
// same corners as the painter fills, so that what it counts as painted is what is painted.
std::array<QPointF, 4> segment_band(canvas::Point a, canvas::Point b, double width);

// Draws one item where its drawn area lies: a painter whose transform maps canvas
// coordinates to pixel centres (see kPixelCentre) and with antialiasing on. `reach` is
// reach_of(the canvas's pixels); what lies beyond it is not drawn.
void paint_item(QPainter& painter, const canvas::ItemRef& item, const QRectF& reach);

// The items with these identifiers, in the same order; each must exist.
std::vector<canvas::ItemRef> item_refs(const canvas::Surface& surface,
                                       std::span<const canvas::ItemId> ids);

// The items below `below` in the stacking order that can show in the region of device
// pixels, bottom first: going down from the top, those that the items above them hide there
// are left out, and the search ends where the region is wholly painted over.
std::vector<canvas::ItemRef> shown_in(const canvas::Surface& surface, const QRegion& region,
                                      std::uint64_t below = UINT64_MAX);
// The same for the pixels that the cover map leaves open, which it then counts as painted.
std::vector<canvas::ItemRef> shown_in(const canvas::Surface& surface, CoverMap& cover,
                                      std::uint64_t below = UINT64_MAX);

// Fills the region of device pixels of the image with the background and paints over it,
// bottom first, the items below `below` that can show there. `reach` is reach_of(the
// canvas's pixels). A large region is cut into bands that threads paint at once; each band
// comes out as a clipped repaint of that band alone would, pixel for pixel. Gives the number
// of times an item was painted, once for each band it was painted in.
//
// With `only`, on an image whose pixels are the canvas's one to one, just the pixels of the
// region that are also in `only` are composed, and no other pixel of the image changes: what
// can show only elsewhere is not even looked for.
std::size_t compose(QImage& image, const canvas::Surface& surface, const QRegion& region,
                    const QColor& background, const QRectF& reach, std::uint64_t below = UINT64_MAX,
                    const PixelMask* only = nullptr);

// Copies the region of `below` into `frame`, an image of the same size, and paints over it
// the items that can show there, bottom first, as compose cuts a large region into bands.
// Gives the number of times an item was painted.
std::size_t paint_over(QImage& frame, const QImage& below,
                       std::span<const canvas::ItemRef> bottom_first, const QRegion& region,
                       const QRectF& reach);

// Paints the items, bottom first, over what the region of the image holds, as compose cuts
// a large region into bands. Gives the number of times an item was painted.
std::size_t paint_items(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                        const QRegion& region, const QRectF& reach);

// Paints the items of the surface that can show in the device rectangle of the image over
// the background, as compose does.
void paint_region(QImage& image, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background);

// Paints every item of the surface whose paint may reach into the device rectangle, bottom
// first, over the background, on one painter on the whole device, leaving nothing out: the
// plain way, which the others must equal. The painter draws in device pixels and is left as
// it was. The canvas's pixels, the whole of which `pixels` is part, default to `pixels`.
void paint_every_item(QPainter& painter, const canvas::Surface& surface, const QRect& pixels,
                      const QColor& background, const QRect& canvas = {});

}  // namespace canvas_view
