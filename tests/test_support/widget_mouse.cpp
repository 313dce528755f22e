/*
 * Turns gesture steps into Qt mouse events and delivers them synchronously to one widget. Both
 * play overloads and release_all end in send, which keeps the held buttons and last position that
 * later events depend on.
 */
#include "test_support/widget_mouse.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

Qt::MouseButton qt_button(gestures::Button b) {
    switch (b) {
        case gestures::left:
            return Qt::LeftButton;
        case gestures::middle:
            return Qt::MiddleButton;
        case gestures::right:
            return Qt::RightButton;
    }
    return Qt::NoButton;
}

}  // namespace

void WidgetMouse::send(QEvent::Type type, Qt::MouseButton button, gestures::Point at) {
    // Update held_ before building the event, since Qt's buttons() includes the button just
    // pressed and excludes the one just released: with left down, pressing right sends left|right,
    // then releasing left sends right alone.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held_ |= button;
    if (type == QEvent::MouseButtonRelease) held_ &= ~button;
    const QPointF local(at.x, at.y);
    QMouseEvent e(type, local, local, target_->mapToGlobal(local), button, held_, modifiers_);
    QApplication::sendEvent(target_, &e);
    last_ = at;
}

void WidgetMouse::play(const gestures::Step& s) {
    using K = gestures::Step::Kind;
    const Qt::MouseButton b = qt_button(s.button);
    switch (s.kind) {
        case K::press:
            send(QEvent::MouseButtonPress, b, s.at);
            break;
        case K::move:
            send(QEvent::MouseMove, Qt::NoButton, s.at);
            break;
        case K::release:
            send(QEvent::MouseButtonRelease, b, s.at);
            break;
        case K::double_click:
            // What Qt delivers for a double click: press, release, double click, release.
            send(QEvent::MouseButtonPress, b, s.at);
            send(QEvent::MouseButtonRelease, b, s.at);
            send(QEvent::MouseButtonDblClick, b, s.at);
            send(QEvent::MouseButtonRelease, b, s.at);
            break;
    }
}

void WidgetMouse::play(const gestures::Gesture& g) {
    for (const gestures::Step& s : g)
        play(s);
}

void WidgetMouse::release_all() {
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        // Releasing at last_ adds no pointer movement. Each send clears its own bit, so a second
        // call sends nothing.
        if (held_ & b) send(QEvent::MouseButtonRelease, b, last_);
    }
}
