#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <array>

#include "canvas/geometry.h"

// Where canvas coordinates fall on the grid of device pixels. A screen may have `scale`
// device pixels across each of the canvas's, as Qt's device pixel ratio says: canvas point c
// lies at scale * (c + kPixelCentre), and device pixel (i, j) covers [i, i + 1) x [j, j + 1).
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
QRect device_rect(const canvas::Box& paint_bounds, const QRect& limit, double scale = 1);

// The canvas box that a rectangle of device pixels covers.
canvas::Box canvas_box(const QRect& pixels, double scale = 1);

// Whether the rectangle holds the device pixel: QRect's own test is a call into Qt, and the
// loops over a joint's pixels ask it of every one.
inline bool holds(const QRect& r, int x, int y) {
    return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

// What a painter on an image of device pixels, whose top-left pixel is device pixel
// `origin`, takes as its transform to paint in canvas coordinates.
QTransform canvas_to_device(double scale, QPoint origin = {});

// The device pixels that a region of the widget's logical pixels stands for, as Qt clips a
// paint of it: each rectangle's edges mapped and rounded to the nearest pixel boundary, so
// that rectangles that meet still meet and a logical pixel's neighbours share none.
QRegion device_region(const QRegion& logical, double scale);

// The band that a segment's stroke fills: the segment pushed out and pulled in by half the
// width, its corners in order around it, in canvas coordinates. The painter fills it and the
// occlusion map counts it, so that what is counted as painted is what is painted.
std::array<QPointF, 4> segment_band(canvas::Point a, canvas::Point b, double width);

}  // namespace render
