#pragma once

#include <QPolygonF>
#include <QRect>
#include <QRectF>

// Items far larger than the canvas, or far beyond it, are cut to the area around the canvas
// before Qt draws them: Qt flattens and rasterises a shape whole, so a dragged-away ellipse
// of a million pixels would cost milliseconds for the sliver of it that shows.
namespace canvas_view {

// How far the reach lies beyond the canvas on every side. Shapes are cut there, and the cut
// edges must never show, with antialiasing included: neither on the canvas nor in a drag
// layer, which holds what lies up to DragLayer::kMargin beyond the canvas.
inline constexpr int kReachMargin = 256;

// The area around a canvas, in canvas coordinates, beyond which nothing can show.
QRectF reach_of(const QRect& canvas_pixels);

bool inside(const QRectF& bounds, const QRectF& reach);

// The polygon cut to the rectangle (a convex polygon stays one piece).
QPolygonF clip(const QPolygonF& polygon, const QRectF& rect);

// The ellipse with the given centre and semi-axes as a polygon that follows the curve to
// within `tolerance` pixels wherever it lies inside `reach`, with only a few points
// elsewhere, cut to `reach`.
QPolygonF ellipse_in_reach(QPointF centre, double a, double b, const QRectF& reach,
                           double tolerance = 0.05);

}  // namespace canvas_view
