#include "platform/capture.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

#include "platform/compositor_scaling.h"
#include "platform/device_pixels.h"
#include "platform/display.h"
#include "platform/window_frame.h"

namespace platform {
namespace {

QImage black(const QSize& size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::black);
    return image;
}

// Copies `picture`, whose top-left pixel lies at `at` on the screen, into the part of `box`
// that it covers. The picture's own device pixel ratio is set aside: one of its pixels is
// one pixel of the image.
void paint_at(QImage& image, const QRect& box, QImage picture, QPoint at) {
    picture.setDevicePixelRatio(1);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at - box.topLeft(), picture);
}

// Whether the display gives true pictures of its screen.
bool screen_readable() {
    // A real X server may be read, and Qt's offscreen platform paints its own windows into
    // its screen. A Wayland compositor lets no client read the screen: Qt's Wayland platform
    // gives no grab, and rootless XWayland a black one, whatever the screen holds.
    return !on_wayland_desktop();
}

}  // namespace

void show_pending(QWidget& window) {
    // A window's pending updates wait for this event, which Qt posts for later; sent now,
    // it paints them and hands them to the display.
    QEvent paint_now(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &paint_now);
    // The X server does what one connection asks in the order asked, so a request that
    // waits for its reply returns once the drawing before it is on the screen. Qt's
    // offscreen platform answers for X11 too, without a connection.
    if (xcb_connection_t* connection = x11_connection()) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

QImage grab_screen(const QWidget& window, const QRect& box) {
    const QScreen* own = window.screen();
    if (!own || !screen_readable()) return {};
    QImage image = black(box.size());
    // The screens that form one desktop with the window's share its coordinates. Another X
    // screen of the same display is a desktop of its own, though it lies at (0, 0) too.
    for (QScreen* screen : own->virtualSiblings()) {
        const QRect on_screen = box & DevicePixels(*screen).screen();
        if (on_screen.isEmpty()) continue;
        // A grab's own box is relative to its screen and in device-independent pixels, which
        // round where the display is scaled; the whole screen comes in device pixels, and
        // the box is cut from it.
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) return {};
        const QPoint origin = screen->geometry().topLeft();
        paint_at(image, box, shot.toImage().copy(on_screen.translated(-origin)),
                 on_screen.topLeft());
    }
    return image;
}

QImage render_window(QWidget& window, const QRect& box) {
    const QPixmap drawn = window.grab();
    if (drawn.isNull()) return {};
    const DevicePixels device(*window.screen());
    const Surface surface = window_surface(window, device);
    const ShownPicture shown =
        as_shown(drawn.toImage(), surface.covers, window.geometry(), device.ratio());
    QImage image = black(box.size());
    paint_at(image, box, shown.image, surface.at + shown.at);
    return image;
}

}  // namespace platform
