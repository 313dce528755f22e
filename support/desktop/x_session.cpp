/*
 * Runs a private X server with a window manager, starts a program on it and drives its window as a
 * user would. XSession brings up Xvfb, then openbox, and lends its environment to the tools it
 * runs. ProgramWindow starts the program in that environment, finds its window's id and hands the
 * id to those tools. Input goes through xdotool or XTestPointer, and screenshots go to
 * screen_reading to find the menus. A ProgramWindow keeps a reference to its session, so the
 * session must outlive it.
 */
#include "support/desktop/x_session.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

#include "support/desktop/processes.h"
#include "support/desktop/screen_reading.h"
#include "support/desktop/xtest_pointer.h"

namespace {

using Clock = std::chrono::steady_clock;

using desktop_processes::fail;
using desktop_processes::stop;

// The number after "label:" in a tool's output; "Width: 640" gives 640. A minus is allowed because
// a window may lie partly beyond the screen's left or top edge. The empty text of a failed run()
// has no match and throws here.
int field(const QString& text, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + R"(:\s*(-?\d+))");
    const auto m = re.match(text);
    if (!m.hasMatch()) fail("no " + label + " in: " + text);
    return m.captured(1).toInt();
}

}  // namespace

XSession::XSession(QSize screen, int x_screens) : screen_(screen), x_screen_(x_screens - 1) {
    // The XDG base directory rules want the runtime directory open to its owner alone.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString size = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    // Xvfb picks a free display itself and writes its number on the descriptor given.
    QStringList args = {"-displayfd", "1", "-nolisten", "tcp", "-noreset"};
    // The session works on the last screen: with two, that is screen 1, which gets the size asked
    // for, while screen 0 is only there beside it.
    if (x_screens == 2) {
        args << "-screen"
             << "0"
             << "640x480x24"
             << "-screen"
             << "1" << size;
    } else {
        args << "-screen"
             << "0" << size;
    }
    xvfb_ = std::make_unique<QProcess>();
    xvfb_->start("Xvfb", args);
    if (!xvfb_->waitForStarted(5000)) fail("Xvfb does not start");
    // One deadline covers both waits, for the display number and for the window manager.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    QByteArray out;
    // The number may come in pieces; only the newline shows that it is complete.
    while (!out.contains('\n') && Clock::now() < deadline) {
        xvfb_->waitForReadyRead(200);
        out += xvfb_->readAllStandardOutput();
    }
    if (!out.contains('\n')) fail("Xvfb gives no display number");
    // Number 99 with two screens gives ":99.1". environment() hands this name on, so nothing may
    // be run in the session before it is set.
    display_ = ":" + QString::fromLatin1(out).trimmed() + "." + QString::number(x_screen_);

    wm_ = std::make_unique<QProcess>();
    wm_->setProcessEnvironment(environment());
    wm_->start("openbox", {});
    if (!wm_->waitForStarted(5000)) fail("openbox does not start");
    // The window manager is ready once it has announced itself on the root window.
    while (Clock::now() < deadline) {
        // run() gives an empty string while xprop fails, so that counts as not ready yet.
        if (run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) {
            // The pointer starts on the first screen, and XTest's motions go to the screen
            // that the pointer is on.
            run("xdotool", mousemove({0, 0}));
            return;
        }
        QThread::msleep(100);
    }
    fail("openbox does not come up");
}

// The window manager goes first, while the server it is connected to still runs.
XSession::~XSession() {
    if (wm_) stop(*wm_);
    if (xvfb_) stop(*xvfb_);
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    // Qt's own dialogs, not a desktop's, and no theme of the outer session: Qt picks a
    // desktop's platform theme from any of these.
    for (const char* desktop :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"})
        env.remove(desktop);
    // Any of these could send a Qt program to the outer session's display or to another platform
    // plugin or theme.
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QPA_PLATFORMTHEME");
    return env;
}

// Only the arguments, so that callers can chain further commands behind them in one xdotool call.
QStringList XSession::mousemove(QPoint at) const {
    return {"mousemove", "--screen", QString::number(x_screen_), QString::number(at.x()),
            QString::number(at.y())};
}

// The program's output, or a null string where it exits with an error, which the polling callers
// read as "not there yet". A program that cannot start or overruns its time throws instead.
QString XSession::run(const QString& program, const QStringList& args, int timeout_ms) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms)) {
        stop(p);
        fail(program + " " + args.join(' ') + " does not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Does not go through run(), whose decoding as UTF-8 would spoil the PNG's bytes.
QImage XSession::screenshot() const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start("import", {"-window", "root", "png:-"});
    if (!p.waitForFinished(15000)) fail("import does not finish");
    QImage img = QImage::fromData(p.readAllStandardOutput(), "PNG");
    if (img.isNull()) fail("no screenshot");
    // A PNG's own pixel format can vary with what it shows; one fixed format keeps screenshots
    // comparable.
    return img.convertToFormat(QImage::Format_RGB32);
}

ProgramWindow::ProgramWindow(XSession& session, const QString& binary, const QString& title,
                             const QStringList& settings, const QStringList& wrapper)
    : session_(session), process_(std::make_unique<QProcess>()) {
    QProcessEnvironment env = session.environment();
    // Splits at the first "=" alone: "A=b=c" sets A to "b=c".
    for (const QString& s : settings)
        env.insert(s.section('=', 0, 0), s.section('=', 1));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (wrapper.isEmpty()) {
        process_->start(binary, {});
    } else {
        // The wrapper's first word is the program and the binary its last argument, so process_,
        // which the destructor stops, is then the wrapper.
        process_->start(wrapper.first(), wrapper.mid(1) + QStringList{binary});
    }
    if (!process_->waitForStarted(5000)) fail(binary + " does not start");
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // The name is a regular expression, anchored so that a longer title containing this one
        // does not match.
        const QString ids =
            session.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
        if (!ids.trimmed().isEmpty()) {
            window_ = ids.split('\n').first().trimmed();
            // Wait until the window manager has framed it.
            if (session.run("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"}).contains("=")) {
                QThread::msleep(300);
                return;
            }
        }
        QThread::msleep(100);
    }
    fail("no window titled " + title);
}

ProgramWindow::~ProgramWindow() {
    stop(*process_);
}

QRect ProgramWindow::client() const {
    const QString info = session_.run("xwininfo", {"-id", window_});
    return QRect(field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
                 field(info, "Width"), field(info, "Height"));
}

// The extents come as left, right, top, bottom, hence groups 1 and 3. A client at (101, 120) with
// extents 1, 1, 20, 5 has its frame at (100, 100).
QPoint ProgramWindow::frame_origin() const {
    const QString extents = session_.run("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"});
    const QRegularExpression re(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    const auto m = re.match(extents);
    if (!m.hasMatch()) fail("no frame extents: " + extents);
    const QRect c = client();
    return {c.x() - m.captured(1).toInt(), c.y() - m.captured(3).toInt()};
}

// The canvas fills the bottom of the client area, below the menu bar: a client at y 20, 640 high,
// with a canvas of 600 puts its top at 60.
QPoint ProgramWindow::canvas_origin(QSize canvas) const {
    const QRect c = client();
    return {c.x(), c.y() + c.height() - canvas.height()};
}

// Plays the whole gesture as one xdotool command line. Each step adds a sleep of 0.05 s, so 40
// steps take at least 2 s, and all of them must fit into run()'s time limit.
void ProgramWindow::play(const gestures::Gesture& g, QSize canvas) const {
    const QPoint o = canvas_origin(canvas);
    QStringList args;
    // No place on the screen, so the first step sends a motion.
    QPoint last(-1, -1);
    for (const gestures::Step& s : g) {
        const QPoint to = o + QPoint(s.at.x, s.at.y);
        // The enum's values go to xdotool as they are, so they must be X button numbers.
        const QString b = QString::number(int(s.button));
        // The X server keeps the order of the requests, so the buttons act where the
        // pointer went before them.
        if (to != last) args << session_.mousemove(to);
        last = to;
        switch (s.kind) {
            case gestures::Step::Kind::press:
                args << "mousedown" << b;
                break;
            case gestures::Step::Kind::release:
                args << "mouseup" << b;
                break;
            case gestures::Step::Kind::double_click:
                args << "click"
                     << "--repeat"
                     << "2"
                     << "--delay"
                     << "80" << b;
                break;
            case gestures::Step::Kind::move:
                break;
        }
        args << "sleep"
             << "0.05";
    }
    session_.run("xdotool", args);
}

void ProgramWindow::play_at_once(const gestures::Gesture& g, QSize canvas) const {
    // Gives play_on the pointer as plain integers, where XTestPointer's move takes a point.
    struct {
        XTestPointer xtest;
        void move(int x, int y) { xtest.move({x, y}); }
        void press(int b) { xtest.press(b); }
        void release(int b) { xtest.release(b); }
    } pointer{XTestPointer(session_.display())};
    const QPoint o = canvas_origin(canvas);
    gestures::play_on(pointer, g, o.x(), o.y(), [] {});
}

void ProgramWindow::click_screen(QPoint at) const {
    // The last sleep belongs to the same call, so this returns only 0.3 s after the click, which
    // gives a menu time to open.
    session_.run("xdotool", session_.mousemove(at) +
                                QStringList{"sleep", "0.1", "click", "1", "sleep", "0.3"});
}

std::vector<QRect> ProgramWindow::menu_entries(QSize canvas) const {
    return screen_reading::menu_entries(session_.screenshot(), client(), canvas_origin(canvas).y());
}

std::vector<QRect> ProgramWindow::drop_down_entries(const QRect& under) const {
    return screen_reading::drop_down_entries(session_.screenshot(), under);
}

std::size_t ProgramWindow::menu_index(const QString& entry) {
    return screen_reading::menu_index(entry);
}

bool ProgramWindow::choose(QSize canvas, const QString& entry, const QString& item) const {
    // The window's place is read once, before the first click, so the window must not move while
    // the menu is used. The scale stays 1, as nothing enlarges the window here.
    return screen_reading::choose(
        {[this] { return session_.screenshot(); }, [this](QPoint at) { click_screen(at); },
         client(), canvas_origin(canvas).y()},
        entry, item);
}

bool ProgramWindow::dialog_open(const QString& title) const {
    return !session_.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})
                .trimmed()
                .isEmpty();
}

// The keys go to whichever window has the focus, as no window is named. True means that they were
// sent, not that the dialog has closed; false means that none appeared within 20 s.
bool ProgramWindow::answer_dialog(const QString& title, const QString& text) const {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!dialog_open(title)) {
        if (Clock::now() > deadline) return false;
        QThread::msleep(100);
    }
    QThread::msleep(300);
    session_.run("xdotool", {"type", "--delay", "20", text});
    session_.run("xdotool", {"key", "Return"});
    return true;
}

bool ProgramWindow::wait_until(const std::function<bool(const QImage&)>& ready,
                               std::chrono::milliseconds timeout) const {
    return screen_reading::wait_for([this] { return session_.screenshot(); }, ready, timeout);
}

// Asks the window manager to close the window, so the program can still respond, and does not wait
// for it to end. With -i the window is given by id, not by title.
void ProgramWindow::close() const {
    session_.run("wmctrl", {"-i", "-c", window_});
}

// The class is the second quoted string, after the instance; a window without the property gives a
// null string.
QString ProgramWindow::window_class() const {
    // WM_CLASS(STRING) = "instance", "class"
    const QString text = session_.run("xprop", {"-id", window_, "WM_CLASS"});
    const auto m = QRegularExpression(R"re(=\s*"[^"]*",\s*"([^"]*)")re").match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
