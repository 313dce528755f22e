#pragma once

#include <xcb/xcb.h>

namespace platform {

// The display's own X connection, which Qt's X11 platform shares; none on another platform.
xcb_connection_t* x11_connection();

// Whether the display is a Wayland compositor: Qt's Wayland platform, or XWayland, the X
// server that such a desktop runs for X programs.
bool on_wayland_desktop();
// Whether it is XWayland.
bool on_xwayland();

}  // namespace platform
