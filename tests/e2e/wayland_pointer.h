#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// A pointing device on the compositor's seat, made through its virtual-pointer protocol, for
// as long as this object lives. sway gives its clients a pointer only while its seat has a
// pointing device, and a headless sway has none of its own: without one, its own cursor
// commands move a cursor that no window hears.
//
// Those commands send a window no motion while a button is held, though, since sway then
// moves the pointer only for a device's motions: this device makes the motions of a drag.
class WaylandPointer {
  public:
    // `socket` is the compositor's Wayland socket, by its full path.
    explicit WaylandPointer(const QString& socket);
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    // Moves the pointer to that place on the output of that size; returns once the compositor
    // has handled the motion.
    void move(QPoint to, QSize output);

  private:
    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};
