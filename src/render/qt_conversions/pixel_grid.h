#pragma once

#include <QPointF>
#include <QRect>
#include <array>

#include "canvas/geometry.h"

// Where canvas coordinates fall on the grid of device pixels.
namespace render {

// An integer canvas point is the centre of its pixel: painters draw canvas coordinates
// shifted by half a pixel.
inline constexpr double kPixelCentre = 0.5;

// How far the paint of an item may stray beyond its drawn area: antialiasing touches a
// pixel beyond it, and Qt's curves for an ellipse stray from the true one by less than half
// a pixel at the sizes that are drawn uncut.
inline constexpr double kPaintSlack = 2;

// The device pixels that paint inside the box can touch, with one pixel more on every side
// for antialiasing, limited to the given area so that far-off items stay cheap.
QRect device_rect(const canvas::Box& paint_bounds, const QRect& limit);

// The canvas box that a rectangle of device pixels covers.
canvas::Box canvas_box(const QRect& pixels);

// The band that a segment's stroke fills: the segment pushed out and pulled in by half the
// width, its corners in order around it, in canvas coordinates. The painter fills it and the
// occlusion map counts it, so that what is counted as painted is what is painted.
std::array<QPointF, 4> segment_band(canvas::Point a, canvas::Point b, double width);

}  // namespace render
