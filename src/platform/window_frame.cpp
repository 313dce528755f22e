#include "platform/window_frame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/device_pixels.h"
#include "platform/display.h"

namespace platform {
namespace {

bool wayland_client() {
    return QGuiApplication::platformName().startsWith("wayland");
}

// Where the X server has the window's top-left pixel on its root now. Qt keeps the place
// that the window manager last told, which one that reparents the window into a frame of
// its own may give relative to that frame, and so wrongly.
std::optional<QPoint> x11_position(xcb_connection_t* connection, xcb_window_t id) {
    // The window's own root: another X screen of the display has a root of its own.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry) return std::nullopt;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

// The frame that the window manager draws around the window, as it reports it in the
// window's _NET_FRAME_EXTENTS: left, right, top and bottom.
std::optional<QMargins> x11_frame_extents(xcb_connection_t* connection, xcb_window_t id) {
    constexpr char kName[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(kName), kName), nullptr);
    if (!atom) return std::nullopt;
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE) return std::nullopt;
    constexpr uint32_t kCount = 4;  // left, right, top, bottom
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, name, XCB_ATOM_CARDINAL, 0, kCount),
        nullptr);
    if (!reply) return std::nullopt;
    std::optional<QMargins> extents;
    if (reply->format == 32 && xcb_get_property_value_length(reply) == int(kCount * 4)) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    return extents;
}

}  // namespace

QPoint frame_origin(const QWidget& window, const DevicePixels& device) {
    if (wayland_client()) return device.point(window.geometry().topLeft());
    xcb_connection_t* connection = x11_connection();
    if (!connection) return device.point(window.frameGeometry().topLeft());
    const Surface own = window_surface(window, device);
    const auto extents = x11_frame_extents(connection, xcb_window_t(window.winId()));
    return extents ? own.at - QPoint(extents->left(), extents->top()) : own.at;
}

Surface window_surface(const QWidget& window, const DevicePixels& device) {
    if (wayland_client()) {
        const QRect frame = window.frameGeometry();
        return {frame, device.point(frame.topLeft())};
    }
    const QRect inner = window.geometry();
    xcb_connection_t* connection = x11_connection();
    const auto at =
        connection ? x11_position(connection, xcb_window_t(window.winId())) : std::nullopt;
    return {inner, at.value_or(device.point(inner.topLeft()))};
}

}  // namespace platform
