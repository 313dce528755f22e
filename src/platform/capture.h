#pragma once

#include <QImage>
#include <QRect>

class QWidget;

namespace platform {

// The two ways to take a picture of a box of the screen, given in device pixels. Both give
// an image of the box's full size, 8 bits each of red, green and blue, black wherever they
// have nothing to show.

// Paints every change to the window that still waits for its paint and returns once the
// display shows it, so that a picture of the screen taken next holds the window as the
// program has it, even while events wait that would have let the paint happen later.
void show_pending(QWidget& window);

// What the screens of the window's desktop show inside the box, other windows and
// decorations included; a null image where the display gives no true picture of a screen
// that the box reaches.
QImage grab_screen(const QWidget& window, const QRect& box);

// What the window paints of itself where it lies in the box; a null image when it cannot
// paint.
QImage render_window(QWidget& window, const QRect& box);

}  // namespace platform
