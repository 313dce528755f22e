#include "support/desktop/xtest_pointer.h"

// Qt's headers come before X11's, whose macros (Status, Bool) would break them.
#include "support/desktop/processes.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

using desktop_processes::fail;

// The server merges motions that wait together in its input queue, and gives the events of
// requests that it takes in one batch the pointer position of the last. So each event is
// sent only once the one before has been handled, which the raw input events that the
// server reports to this connection tell.
XTestPointer::XTestPointer(const QString& display)
    : display_(XOpenDisplay(display.toLocal8Bit().constData())) {
    if (!display_) fail("cannot open display " + display);
    int event_base = 0, error_base = 0, major = 2, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) ||
        !XQueryExtension(display_, "XInputExtension", &input_extension_, &event_base,
                         &error_base)) {
        XCloseDisplay(display_);
        fail("the X server lacks XTest or XInput");
    }
    // Raw events reach a root window's clients of version 2.1 and later.
    major = 2;
    minor = 2;
    XIQueryVersion(display_, &major, &minor);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);

    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned buttons = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &buttons);
    at_ = {x, y};
}

XTestPointer::~XTestPointer() {
    XCloseDisplay(display_);
}

void XTestPointer::handled(int raw_type) {
    XFlush(display_);
    for (;;) {
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.xcookie.type == GenericEvent && e.xcookie.extension == input_extension_ &&
                e.xcookie.evtype == raw_type)
                return;
        }
        pollfd ready{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) fail("the X server does not handle the event");
    }
}

// Screen -1 is the screen that the pointer is on. A motion to where the pointer already is
// moves nothing.
void XTestPointer::move(QPoint at) {
    if (at == at_) return;
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    at_ = at;
    handled(XI_RawMotion);
}

void XTestPointer::press(int button) {
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    handled(XI_RawButtonPress);
}

void XTestPointer::release(int button) {
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    handled(XI_RawButtonRelease);
}
