#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>

namespace platform {

xcb_connection_t* x11_connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool on_xwayland() {
    // The server says what it is in the names of its RandR outputs, "XWAYLAND0" and on, and
    // from version 23.1 on in an extension of that name too. A display keeps what it is.
    static const bool xwayland = [] {
        xcb_connection_t* connection = x11_connection();
        if (!connection) return false;
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->name().startsWith("XWAYLAND")) return true;
        }
        constexpr char kExtension[] = "XWAYLAND";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, std::strlen(kExtension), kExtension),
            nullptr);
        const bool present = reply && reply->present;
        std::free(reply);
        return present;
    }();
    return xwayland;
}

bool on_wayland_desktop() {
    return QGuiApplication::platformName().startsWith("wayland") || on_xwayland();
}

}  // namespace platform
