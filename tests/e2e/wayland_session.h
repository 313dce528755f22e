#pragma once

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "e2e/wayland_pointer.h"
#include "support/gestures.h"

// A real Wayland desktop for end-to-end tests: its own sway, headless, with XWayland, driven
// from outside through sway's cursor commands, a virtual pointer and wtype, and read back
// through grim, as a user's desktop would be. Nothing here reaches into the program under
// test.
//
// sway refuses to run as root, so where the tests run as root, sway and the programs of the
// session run as the unprivileged user "nobody", in folders that the session gives it.
//
// The output may be scaled: its programs then see it `scale` times smaller than its own
// pixels. Every place that the session takes or gives is in the output's own pixels, as its
// screenshots show them.
class WaylandSession {
  public:
    explicit WaylandSession(QSize output = {1280, 1024}, double scale = 1);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Why no session can start on this machine, or the empty text where one can.
    static QString unavailable();

    QSize output() const { return output_; }
    double scale() const { return scale_; }
    // A place in sway's layout, where windows lie, on the output.
    QRect on_output(const QRect& layout) const;
    // The environment of a program of the session: the Wayland display, the runtime folder and
    // XWayland's X display, as sway gives its own programs.
    QProcessEnvironment environment() const;
    // Starts a program of the session, as the session's user.
    std::unique_ptr<QProcess> start(const QString& binary, const QProcessEnvironment& env) const;
    // A new folder of that name that the session's programs may write in.
    QString folder(const QString& name) const;

    // Runs a command that talks to the compositor (swaymsg, grim, wtype) and gives its
    // standard output; fails the test when it does not succeed in time.
    QByteArray run(const QString& program, const QStringList& args, int timeout_ms = 10000) const;
    // sway's tree of outputs, workspaces and windows.
    QJsonObject tree() const;
    // The output as it shows now, the pointer's image included: a headless output draws it
    // into the picture.
    QImage screenshot() const;
    // The pointer, as sway's cursor commands move it and press its buttons, and the virtual
    // pointer moves it while a button is held; each returns once sway has handled it. Buttons
    // count as X counts them: 1 left, 2 middle, 3 right.
    void move_pointer(QPoint to) const;
    void press(int button) const;
    void release(int button) const;
    // Types the text through a virtual keyboard, then presses the keys named, such as
    // "Return", into the window that has the keyboard focus.
    void type(const QString& text, const QStringList& keys = {}) const;
    // XWayland's display, such as ":1".
    QString x_display() const;

  private:
    QStringList as_user() const;
    void cursor(const QString& command) const;
    void hold_keyboard();
    void give(const QString& path) const;

    QSize output_;
    double scale_;
    QTemporaryDir dir_;
    QString runtime_;
    QString home_;
    QString socket_;  // the Wayland socket, by its full path
    QString ipc_;     // sway's own socket
    std::unique_ptr<QProcess> sway_;
    std::unique_ptr<WaylandPointer> pointer_;
    std::unique_ptr<QProcess> keyboard_;
    mutable QString x_display_;
    mutable int held_ = 0;  // the buttons held, a bit each
};

// The program under test in its window on the session's output. sway draws no frame, and
// floats the window, which cannot be resized, at the output's top-left corner.
class WaylandWindow {
  public:
    // `platform` is Qt's platform plugin: "wayland", or "xcb" for one through XWayland;
    // `settings` adds to the session's environment, as "NAME=value".
    WaylandWindow(WaylandSession& session, const QString& binary, const QString& platform,
                  const QStringList& settings = {}, const QString& title = "Pintavo");
    ~WaylandWindow();

    QProcess& process() { return *process_; }
    // The window's node in sway's tree; its "shell" is "xdg_shell" or "xwayland".
    QJsonObject node() const { return node_named(title_); }
    // The window's inner area on the output.
    QRect client() const;
    // Where the canvas starts on the output: the inner area minus the menu bar above it,
    // whose height is what the inner area holds beyond the canvas.
    QPoint canvas_origin(QSize canvas) const;

    // Plays a gesture given in canvas coordinates, then rests the pointer in the output's
    // bottom-right corner: screenshots show the pointer's image, and there it lies beyond
    // the output but for a few pixels, which neither the menu bar nor the saved picture
    // reaches.
    void play(const gestures::Gesture& g, QSize canvas) const;
    void click_screen(QPoint at) const;
    void rest_pointer() const;
    // The menu bar's entries, left to right, as the screen shows them.
    std::vector<QRect> menu_entries(QSize canvas) const;
    // Clicks the menu bar's entry of that label and, for a drop-down, its item of that
    // label, as a user would; false when the menu does not look as it should.
    bool choose(QSize canvas, const QString& entry, const QString& item = {}) const;
    bool wait_until(const std::function<bool(const QImage&)>& ready,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Whether a window of the program's with that title is open.
    bool dialog_open(const QString& title) const { return !node_named(title).isEmpty(); }
    // Waits for a window titled `title` to have the keyboard, types the text into it and
    // presses Return; false when no such window comes.
    bool answer_dialog(const QString& title, const QString& text) const;
    // The same, pressing Escape; false when no such window comes or it stays open.
    bool cancel_dialog(const QString& title) const;

  private:
    QJsonObject node_named(const QString& title) const;
    bool wait_for_focus(const QString& title) const;

    WaylandSession& session_;
    QString title_;
    std::unique_ptr<QProcess> process_;
};
