/*
 * Turns a canvas colour into an opaque QColor, channel by channel.
 */
#pragma once

#include <QColor>

#include "canvas/colour.h"

namespace render {

inline QColor to_qcolor(canvas::Colour c) {
    return QColor(canvas::red(c), canvas::green(c), canvas::blue(c));
}

}  // namespace render
