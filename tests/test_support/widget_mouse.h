#pragma once

#include <QEvent>
#include <QWidget>

#include "support/gestures.h"

// Plays gestures on a widget as Qt mouse events, with the buttons-held state a real mouse
// gives: a motion carries every button still down, a second press carries the first. The
// buttons still held when it goes are released, so no press leaks into the next test.
class WidgetMouse {
  public:
    explicit WidgetMouse(QWidget* target) : target_(target) {}
    ~WidgetMouse() { release_all(); }
    WidgetMouse(const WidgetMouse&) = delete;
    WidgetMouse& operator=(const WidgetMouse&) = delete;

    void play(const gestures::Gesture& g);
    void play(const gestures::Step& s);
    void release_all();
    void set_modifiers(Qt::KeyboardModifiers m) { modifiers_ = m; }
    Qt::MouseButtons held() const { return held_; }

  private:
    void send(QEvent::Type type, Qt::MouseButton button, gestures::Point at);

    QWidget* target_;
    Qt::MouseButtons held_;
    gestures::Point last_{0, 0};
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
};
