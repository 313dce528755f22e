/*
 * Scales distances from a screen's top-left corner, which itself stays unscaled.
 */
#include "platform/device_pixels.h"

#include <QScreen>

namespace platform {

QPoint to_device_pixels(const QScreen& screen, QPoint logical) {
    const QPoint origin = screen.geometry().topLeft();
    // With origin x 1920 and ratio 2, logical 2020 becomes 1920 + 200 = 2120.
    return origin + (logical - origin) * screen.devicePixelRatio();
}

QRect device_geometry(const QScreen& screen) {
    const QRect g = screen.geometry();
    return {g.topLeft(), (QSizeF(g.size()) * screen.devicePixelRatio()).toSize()};
}

}  // namespace platform
