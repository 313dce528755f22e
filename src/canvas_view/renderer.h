#pragma once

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

// Paints the items of the surface that reach into the device rectangle, bottom first,
// over the background. The painter draws in device pixels and is left as it was. The
// canvas's pixels, the whole of which `pixels` is part, default to `pixels` itself.
void paint_region(QPainter& painter, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background, const QRect& canvas = {});

}  // namespace canvas_view
