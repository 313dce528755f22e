#pragma once

#include <QRect>

class QWidget;

namespace platform {

// What the window's own surface covers, in Qt's device-independent pixels: on Wayland the
// frame too, where Qt draws the title bar into it; an X window manager's frame is a window
// of its own.
QRect surface_geometry(const QWidget& window);

}  // namespace platform
