/*
 * Joins the window frame's corner to the inner widget's size, using one reading of the screen's
 * scale for both.
 */
#include "export/window_placement.h"

#include <QScreen>
#include <QWidget>

#include "platform/device_pixels.h"
#include "platform/window_frame.h"

window_placement read_placement(const QWidget& fenetre, const QWidget& inner) {
    const platform::DevicePixels device(*fenetre.screen());
    const QPoint frame = platform::frame_origin(fenetre, device);
    // Rounds to whole pixels: at ratio 1.5, a width of 801 gives 1202.
    const QSize size = device.size(inner.size());
    return {frame.x(), frame.y(), size.width(), size.height()};
}
