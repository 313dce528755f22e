#pragma once

#include <QPolygonF>
#include <QRect>
#include <QRectF>

// Items far larger than the canvas, or far beyond it, are cut to the clip area around the
// canvas before Qt draws them: Qt flattens and rasterises a shape whole, so a dragged-away
// ellipse of a million pixels would cost milliseconds for the sliver of it that shows.
namespace render {

// How far the clip area lies beyond the canvas on every side. Shapes are cut there, and the
// cut edges must never show, with antialiasing included: neither on the canvas nor in a drag
// layer, which holds what lies up to DragLayer::kMargin beyond the canvas.
inline constexpr int kClipMargin = 256;

// The area around a canvas, in canvas coordinates, beyond which nothing can show.
QRectF clip_area(const QRect& canvas_pixels);

// Whether the bounds lie wholly inside the clip area, so that nothing needs cutting.
bool within_clip(const QRectF& bounds, const QRectF& clip);

// The polygon cut to the rectangle (a convex polygon stays one piece).
QPolygonF cut_to(const QPolygonF& polygon, const QRectF& rect);

// The ellipse with the given centre and semi-axes as a polygon that follows the curve to
// within `tolerance` pixels wherever it lies inside `clip`, with only a few points
// elsewhere, cut to `clip`.
QPolygonF ellipse_in_clip(QPointF centre, double a, double b, const QRectF& clip,
                          double tolerance = 0.05);

}  // namespace render
