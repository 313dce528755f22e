#pragma once

#include <QFont>
#include <string_view>

#include "canvas/surface.h"

// The fonts that texts are measured and drawn in, shared by the threads that paint.
namespace render {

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

}  // namespace render
