/*
 * Sends fake pointer events through XTest and times how long the watched window takes to report
 * changed pixels through XDamage. Requests and reports share one display connection. A window must
 * be watched before settling or measuring, since both reset its damage object; a plain move needs
 * none.
 */
#include "bench/x11/x_probe.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <stdexcept>

namespace bench {

using Clock = std::chrono::steady_clock;

XProbe::XProbe(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) throw std::runtime_error("cannot open display " + display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTest");
    // Keeps the extension's first event number, which the server assigns; wait_for_damage adds
    // XDamageNotify to it to recognise a report.
    if (!XDamageQueryExtension(display_, &damage_event_, &error))
        throw std::runtime_error("the X server has no XDamage");
}

XProbe::~XProbe() {
    if (damage_) XDamageDestroy(display_, damage_);
    XCloseDisplay(display_);
}

void XProbe::watch(Window window) {
    if (damage_) XDamageDestroy(display_, damage_);
    // One report each time the damage goes from none to some: the first change after each
    // reset is the one measured.
    damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
    XSync(display_, False);
}

// Empties Xlib's own queue before polling, because an event already read from the socket would not
// wake poll. Other events are dropped.
bool XProbe::wait_for_damage(Clock::time_point deadline) {
    for (;;) {
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == damage_event_ + XDamageNotify) return true;
        }
        // Rounds down to whole milliseconds, so with 0.7 ms left it gives up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

// Returns after a quiet span without damage, or at the limit. With 400 ms and 1 s, a change at 300
// ms restarts the wait, which then ends at 700 ms.
void XProbe::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end) {
        // Clearing the whole damage re-arms the report, which comes only when damage goes from
        // none to some.
        XDamageSubtract(display_, damage_, None, None);
        XSync(display_, False);
        if (!wait_for_damage(std::min(end, Clock::now() + quiet))) return;
    }
}

template <class Send>
std::optional<double> XProbe::measure(Send&& send, std::chrono::milliseconds limit) {
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    // A report left from earlier drawing would otherwise pass for the answer to this event.
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
    }
    // The clock starts before the send, so the result includes the way to the server and back.
    const Clock::time_point t0 = Clock::now();
    send();
    XFlush(display_);
    if (!wait_for_damage(t0 + limit)) return std::nullopt;
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

std::optional<double> XProbe::press_us(int button, std::chrono::milliseconds limit) {
    return measure([&] { XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime); },
                   limit);
}

std::optional<double> XProbe::release_us(int button, std::chrono::milliseconds limit) {
    return measure([&] { XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime); },
                   limit);
}

std::optional<double> XProbe::move_us(int x, int y, std::chrono::milliseconds limit) {
    return measure([&] { XTestFakeMotionEvent(display_, -1, x, y, CurrentTime); }, limit);
}

void XProbe::move(int x, int y) {
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

}  // namespace bench
