#pragma once

#include <QPainter>

#include "canvas/surface.h"

namespace canvas_view {

// Draws one item where its drawn area lies: a painter whose transform maps canvas
// coordinates to pixel centres (see kPixelCentre) and with antialiasing on.
void paint_item(QPainter& painter, const canvas::ItemRef& item);

// Paints the items of the surface that reach into the device rectangle, bottom first,
// over the background. The painter draws in device pixels and is left as it was.
void paint_region(QPainter& painter, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background);

}  // namespace canvas_view
