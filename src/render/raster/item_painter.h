#pragma once

#include <QPainter>
#include <QRect>
#include <QRectF>

#include "canvas/surface.h"

namespace render {

// Draws one item where its drawn area lies: a painter whose transform maps canvas
// coordinates to pixel centres (see kPixelCentre) and with antialiasing on. `clip` is
// clip_area(the canvas's pixels); what lies beyond it is not drawn. `shows`, where given,
// is the rectangle of the painter's device pixels outside which the item's paint changes
// nothing that shows, as a repaint's culling finds it: what only mends its paint there is
// left undone.
void paint_item(QPainter& painter, const canvas::ItemRef& item, const QRectF& clip,
                const QRect* shows = nullptr);

}  // namespace render
