#include "e2e/wayland_pointer.h"

#include <wayland-client.h>

#include <chrono>

#include <cstring>
#include <stdexcept>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t /*version*/) {
    auto& g = *static_cast<Globals*>(data);
    if (!g.seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!g.manager &&
               std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {global, global_remove};

// Events carry a time in milliseconds, which a client compares only with other events' times.
uint32_t now_ms() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

WaylandPointer::WaylandPointer(const QString& socket) {
    display_ = wl_display_connect(socket.toLocal8Bit().constData());
    if (!display_)
        throw std::runtime_error("cannot connect to the compositor at " + socket.toStdString());
    Globals g;
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kRegistry, &g);
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    seat_ = g.seat;
    manager_ = g.manager;
    if (!manager_) {
        if (seat_) wl_seat_destroy(seat_);
        wl_display_disconnect(display_);
        throw std::runtime_error("the compositor offers no virtual pointers");
    }
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    // Once the compositor has answered, the seat has the device.
    wl_display_roundtrip(display_);
}

WaylandPointer::~WaylandPointer() {
    zwlr_virtual_pointer_v1_destroy(pointer_);
    zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
}

void WaylandPointer::move(QPoint to, QSize output) {
    // A place is given as a fraction of an extent, here the output's size, so that one unit
    // is one pixel; the protocol knows no negative place.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, now_ms(), uint32_t(std::max(0, to.x())),
                                            uint32_t(std::max(0, to.y())), uint32_t(output.width()),
                                            uint32_t(output.height()));
    zwlr_virtual_pointer_v1_frame(pointer_);
    // The compositor handles a client's requests in order, so its answer to a round trip comes
    // once it has sent the motion on.
    wl_display_roundtrip(display_);
}
