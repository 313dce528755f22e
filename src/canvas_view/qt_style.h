#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <string_view>

#include "canvas/colour.h"
#include "canvas/geometry.h"
#include "canvas/surface.h"

// How surface values look in Qt: colours, fonts, and the mapping between canvas
// coordinates and device pixels.
namespace canvas_view {

inline QColor to_qcolor(canvas::Colour c) {
    return QColor(canvas::red(c), canvas::green(c), canvas::blue(c));
}

// The font for a font text, sized in pixels from its points at the primary screen's
// logical resolution, so that it measures and draws alike on the screen and in any image.
// Any thread may ask; the resolution is the one the GUI thread saw last, as only that
// thread may ask the screen.
const QFont& qt_font(std::string_view text);
// The resolution fonts take now. On the GUI thread it asks the screen, and a repaint asks
// before its threads start, so that they paint texts as the screen shows them.
double font_resolution();
// Where there is no screen to ask: the resolution Qt takes by default.
inline constexpr double kDefaultDpi = 96;
inline constexpr double kPointsPerInch = 72;

// The measure the surface uses for texts, in the same fonts the view draws with.
canvas::TextExtents measure_text(std::string_view text, std::string_view font);

// An integer canvas point is the centre of its pixel: painters draw canvas coordinates
// shifted by half a pixel.
inline constexpr double kPixelCentre = 0.5;

// How far the paint of an item may reach beyond its drawn area: antialiasing reaches a
// pixel beyond it, and Qt's curves for an ellipse stray from the true one by less than half
// a pixel at the sizes that are drawn uncut.
inline constexpr double kPaintSlack = 2;

// The device pixels that paint inside the box can touch, with one pixel more on every side
// for antialiasing, limited to the given area so that far-off items stay cheap.
QRect device_rect(const canvas::Box& paint_bounds, const QRect& limit);

// The canvas box that a rectangle of device pixels covers.
canvas::Box canvas_box(const QRect& pixels);

}  // namespace canvas_view
