#pragma once

#include <QPoint>
#include <QString>

struct _XDisplay;

// The pointer of an X display, driven from this process through the XTest extension, one
// event after the other as fast as the server takes them: xdotool starts a process for
// every command, far too slow to pile up motions as a fast hand does.
class XTestPointer {
  public:
    explicit XTestPointer(const QString& display);
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // Each returns once the server has handled the event. Positions are in screen pixels;
    // buttons are numbered as X numbers them.
    void move(QPoint at);
    void press(int button);
    void release(int button);

  private:
    void handled(int raw_type);

    _XDisplay* display_;
    int input_extension_ = 0;
    QPoint at_;
};
