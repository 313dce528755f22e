#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "support/gestures.h"

// A real X display for end-to-end tests: its own Xvfb with the openbox window manager,
// driven from outside with xdotool and read back through screenshots, as a user's desktop
// would be. Nothing here reaches into the program under test.
class XSession {
  public:
    // With `x_screens` of 2, the display has a second X screen, a desktop of its own, and
    // the session runs on it: every program of the session, the window manager included,
    // and the screenshots. The first screen is smaller and shows only its black root.
    explicit XSession(QSize screen = {1280, 1024}, int x_screens = 1);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    QString display() const { return display_; }
    QSize screen() const { return screen_; }
    QProcessEnvironment environment() const;

    // Runs a command on the display and gives its standard output; fails the test when it
    // does not succeed in time.
    QString run(const QString& program, const QStringList& args, int timeout_ms = 10000) const;
    // The xdotool command that moves the pointer there on the session's screen; without its
    // screen named, xdotool moves it on the display's first.
    QStringList mousemove(QPoint at) const;
    QImage screenshot() const;

  private:
    QSize screen_;
    int x_screen_ = 0;       // the number of the X screen that the session runs on
    QTemporaryDir runtime_;  // the programs' XDG_RUNTIME_DIR
    QString display_;
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> wm_;
};

// The program under test in its window on the session's display.
class ProgramWindow {
  public:
    // `settings` adds to the session's environment, as "NAME=value"; a `wrapper`, such as
    // prlimit and its options, runs the program.
    ProgramWindow(XSession& session, const QString& binary, const QString& title,
                  const QStringList& settings = {}, const QStringList& wrapper = {});
    ~ProgramWindow();

    QString id() const { return window_; }
    QProcess& process() { return *process_; }
    // The window's inner area (below the window manager's frame) on the screen.
    QRect client() const;
    // The top-left corner of the frame around it, decorations included.
    QPoint frame_origin() const;
    // Where the canvas starts on the screen: the inner area minus the menu bar above it,
    // whose height is what the inner area holds beyond the canvas.
    QPoint canvas_origin(QSize canvas) const;

    // Plays a gesture given in canvas coordinates.
    void play(const gestures::Gesture& g, QSize canvas) const;
    // The same, every step at once with no pause, so that the events reach the program
    // faster than it handles them.
    void play_at_once(const gestures::Gesture& g, QSize canvas) const;
    void click_screen(QPoint at) const;
    // The menu bar's entries, left to right, as the screen shows them.
    std::vector<QRect> menu_entries(QSize canvas) const;
    // The entries of the drop-down that is open below `under`, top to bottom.
    std::vector<QRect> drop_down_entries(const QRect& under) const;
    // Where the entry of that label stands in the menu bar, counted from the left. The
    // screen shows labels only as dark shapes, so they are found by their places.
    static std::size_t menu_index(const QString& entry);
    // Clicks the menu bar's entry of that label and, for a drop-down, its item of that
    // label, as a user would; false when the menu does not look as it should.
    bool choose(QSize canvas, const QString& entry, const QString& item = {}) const;
    // Waits for a window titled `title`, types the text into it and presses Return; false
    // when no such window comes.
    bool answer_dialog(const QString& title, const QString& text) const;
    bool dialog_open(const QString& title) const;
    bool wait_until(const std::function<bool(const QImage&)>& ready,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Asks the window manager to close the window, as its close control would.
    void close() const;
    // The class part of the window's WM_CLASS, by which docks and task bars match it to a
    // desktop entry's StartupWMClass.
    QString window_class() const;

  private:
    XSession& session_;
    std::unique_ptr<QProcess> process_;
    QString window_;
};
