#pragma once

#include <QImage>
#include <QPainter>
#include <span>
#include <vector>

#include "canvas/surface.h"

namespace canvas_view {

// Draws one item where its drawn area lies: a painter whose transform maps canvas
// coordinates to pixel centres (see kPixelCentre) and with antialiasing on. `reach` is
// reach_of(the canvas's pixels); what lies beyond it is not drawn.
void paint_item(QPainter& painter, const canvas::ItemRef& item, const QRectF& reach);

// The items with these identifiers, in the same order; each must exist.
std::vector<canvas::ItemRef> item_refs(const canvas::Surface& surface,
                                       std::span<const canvas::ItemId> ids);

// Fills the device rectangle of the image with the background and paints the items over
// it, bottom first, leaving out those that filled shapes above them hide. `reach` is
// reach_of(the canvas's pixels). A large rectangle is cut into bands that threads paint at
// once; each band comes out as a clipped repaint of that band alone would, pixel for pixel.
void compose(QImage& image, const canvas::Surface& surface,
             std::span<const canvas::ItemId> bottom_first, const QRect& pixels,
             const QColor& background, const QRectF& reach);

// Paints the items of the surface that reach into the device rectangle of the image,
// bottom first, over the background, as compose does.
void paint_region(QImage& image, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background);

// Paints the items of the surface that reach into the device rectangle, bottom first,
// over the background, on one thread. The painter draws in device pixels and is left as it
// was. The canvas's pixels, the whole of which `pixels` is part, default to `pixels` itself.
void paint_region(QPainter& painter, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background, const QRect& canvas = {});

}  // namespace canvas_view
