#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace platform {

class DevicePixels;

// Where the top-left corner of the window's frame lies, in the screen's own pixels, as far as
// the program can know it. On a Wayland desktop it is where the window's inner area starts:
// Wayland tells a program neither where its window stands nor how large a frame the
// compositor draws around it, so the frame is taken to have no size there, also where Qt
// draws the title bar itself, and the picture starts at one place of the window on every
// Wayland desktop. On X11 it is the frame that the window manager reports, and the inner
// area where it reports none.
QPoint frame_origin(const QWidget& window, const DevicePixels& device);

// The window's own surface: what it covers in Qt's device-independent pixels, on Wayland the
// frame too, where Qt draws the title bar into it, and where its top-left pixel lies in the
// screen's own pixels. An X window manager's frame is a window of its own.
struct Surface {
    QRect covers;
    QPoint at;
};
Surface window_surface(const QWidget& window, const DevicePixels& device);

}  // namespace platform
