#pragma once

#include "export/capture_box.h"

class QWidget;

// Where the window stands now and how large its inner area `inner` is, in the device pixels
// of the screen that shows it, as the window system reports them. The window manager frames
// the window only once it is shown, and the user may move it at any time, so nothing of it
// is kept from one reading to the next.
window_placement read_placement(const QWidget& fenetre, const QWidget& inner);
