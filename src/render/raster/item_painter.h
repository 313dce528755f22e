#pragma once

#include <QPainter>
#include <QRectF>

#include "canvas/surface.h"

namespace render {

// Draws one item where its drawn area lies: a painter whose transform maps canvas
// coordinates to pixel centres (see kPixelCentre) and with antialiasing on. `clip` is
// clip_area(the canvas's pixels); what lies beyond it is not drawn.
void paint_item(QPainter& painter, const canvas::ItemRef& item, const QRectF& clip);

}  // namespace render
