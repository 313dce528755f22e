#include "platform/window_frame.h"

#include <QGuiApplication>
#include <QWidget>

namespace platform {

QRect surface_geometry(const QWidget& window) {
    const bool wayland_client = QGuiApplication::platformName().startsWith("wayland");
    return wayland_client ? window.frameGeometry() : window.geometry();
}

}  // namespace platform
