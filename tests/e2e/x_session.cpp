/*
 * Starts a private X display with Xvfb and openbox, runs a program on it, and drives that program
 * as a user would, with pointer, keys and screenshots. The session must be up first and must
 * outlive its program windows, since each of them runs its tools through it. Positions are worked
 * out afresh from xwininfo, xprop and the pixels of the screen, then turned into screen
 * coordinates for xdotool or XTest. Tools that hang and windows that never appear throw, while
 * most waits on the program's reactions return false.
 */
#include "e2e/x_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

#include "e2e/xtest_pointer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Being noreturn, it lets functions with a result end in a call to it without a return after it.
[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Asks first and kills after 3 seconds. The second wait lets the killed process be reaped, so a
// stubborn one can cost 6 seconds.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// The label is escaped so that it matches literally. The sign is optional because a window partly
// off the screen has negative coordinates: "Absolute upper-left X:  -8" gives -8.
int field(const QString& text, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + R"(:\s*(-?\d+))");
    const auto m = re.match(text);
    if (!m.hasMatch()) fail("no " + label + " in: " + text);
    return m.captured(1).toInt();
}

// qGray weighs the channels 11, 16 and 5 out of 32, so pure blue (39) and pure red (87) count as
// dark, but pure green (127) does not.
bool dark(QRgb c) {
    return qGray(c) < 110;
}

// Runs of indices where `hit` holds, merging runs closer than `gap`.
std::vector<std::pair<int, int>> runs(int from, int to, int gap,
                                      const std::function<bool(int)>& hit) {
    std::vector<std::pair<int, int>> out;
    for (int i = from; i < to; ++i) {
        if (!hit(i)) continue;
        // Both ends of a run are inclusive. With a gap of 6, hits at 10, 16 and 23 give {10, 16}
        // and {23, 23}: 16 is 6 further on and joins, 23 is 7 further on and does not.
        if (!out.empty() && i - out.back().second <= gap) {
            out.back().second = i;
        } else {
            out.push_back({i, i});
        }
    }
    return out;
}

}  // namespace

// The program's screen is the last one: number 0 of one screen, number 1 of two. If a step here
// throws, the destructor does not run, but the QProcess members already made kill their processes
// as they are destroyed.
XSession::XSession(QSize screen, int x_screens) : screen_(screen), x_screen_(x_screens - 1) {
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString size = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    // Xvfb picks a free display itself and writes its number on the descriptor given.
    QStringList args = {"-displayfd", "1", "-nolisten", "tcp", "-noreset"};
    if (x_screens == 2) {
        args << "-screen" << "0" << "640x480x24" << "-screen" << "1" << size;
    } else {
        args << "-screen" << "0" << size;
    }
    xvfb_ = std::make_unique<QProcess>();
    xvfb_->start("Xvfb", args);
    if (!xvfb_->waitForStarted(5000)) fail("Xvfb does not start");
    // One deadline covers both the display number and the window manager: if Xvfb takes 10 of the
    // 15 seconds, openbox has 5 left.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    QByteArray out;
    // The number may arrive in pieces, so only the newline shows that it is complete; stopping
    // earlier could take "9" for "99".
    while (!out.contains('\n') && Clock::now() < deadline) {
        xvfb_->waitForReadyRead(200);
        out += xvfb_->readAllStandardOutput();
    }
    if (!out.contains('\n')) fail("Xvfb gives no display number");
    // With two screens, "99\n" becomes ":99.1", which makes screen 1 the default for each tool
    // started with this environment.
    display_ = ":" + QString::fromLatin1(out).trimmed() + "." + QString::number(x_screen_);

    wm_ = std::make_unique<QProcess>();
    wm_->setProcessEnvironment(environment());
    wm_->start("openbox", {});
    if (!wm_->waitForStarted(5000)) fail("openbox does not start");
    // The window manager is ready once it has announced itself on the root window.
    while (Clock::now() < deadline) {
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

XSession::~XSession() {
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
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
    // Either of the first two could send Qt to another platform than this X display.
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QPA_PLATFORMTHEME");
    return env;
}

// Returns arguments rather than running them, so that callers can chain several commands into one
// xdotool call. The screen is named because the coordinates count from that screen's own corner.
QStringList XSession::mousemove(QPoint at) const {
    return {"mousemove", "--screen", QString::number(x_screen_), QString::number(at.x()),
            QString::number(at.y())};
}

// Gives the standard output, or an empty string if the program crashes or exits with an error.
// Searches rely on that: xdotool exits with an error when no window matches, and the caller just
// polls again. A program that cannot start or overruns the timeout throws.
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

// Does not go through run(), which would decode the PNG bytes as UTF-8 and ruin them. The picture
// is of the whole root window, so its pixel coordinates are screen coordinates.
QImage XSession::screenshot() const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start("import", {"-window", "root", "png:-"});
    if (!p.waitForFinished(15000)) fail("import does not finish");
    QImage img = QImage::fromData(p.readAllStandardOutput(), "PNG");
    if (img.isNull()) fail("no screenshot");
    return img.convertToFormat(QImage::Format_RGB32);
}

ProgramWindow::ProgramWindow(XSession& session, const QString& binary, const QString& title,
                             const QStringList& settings)
    : session_(session), process_(std::make_unique<QProcess>()) {
    QProcessEnvironment env = session.environment();
    // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString& s : settings)
        env.insert(s.section('=', 0, 0), s.section('=', 1));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(binary, {});
    if (!process_->waitForStarted(5000)) fail(binary + " does not start");
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // The anchors keep out windows whose title merely contains this one. The title is still
        // read as a regular expression, so a dot in it matches any character.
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

// The extents come in the order left, right, top, bottom, hence captures 1 and 3. A client area at
// 101, 70 with extents 1, 1, 20, 5 gives 100, 50.
QPoint ProgramWindow::frame_origin() const {
    const QString extents = session_.run("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"});
    const QRegularExpression re(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    const auto m = re.match(extents);
    if (!m.hasMatch()) fail("no frame extents: " + extents);
    const QRect c = client();
    return {c.x() - m.captured(1).toInt(), c.y() - m.captured(3).toInt()};
}

// The canvas fills the bottom of the client area and the menu bar what is left above. A client
// area at y 70, 622 high, with a canvas of 600 puts the canvas at y 92.
QPoint ProgramWindow::canvas_origin(QSize canvas) const {
    const QRect c = client();
    return {c.x(), c.y() + c.height() - canvas.height()};
}

// The whole gesture goes to one xdotool process, with the canvas origin read once, so the window
// must stay put meanwhile. Each step sleeps 50 ms, which counts towards the timeout of run().
void ProgramWindow::play(const gestures::Gesture& g, QSize canvas) const {
    const QPoint o = canvas_origin(canvas);
    QStringList args;
    QPoint last(-1, -1);
    for (const gestures::Step& s : g) {
        const QPoint to = o + QPoint(s.at.x, s.at.y);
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
                // 80 ms between the clicks is well within Qt's default double-click interval of
                // 400 ms.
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

// Sends the same steps as play() but with no sleeps between them, so that events can pile up
// faster than the program handles them.
void ProgramWindow::play_at_once(const gestures::Gesture& g, QSize canvas) const {
    XTestPointer pointer(session_.display());
    const QPoint o = canvas_origin(canvas);
    for (const gestures::Step& s : g) {
        pointer.move(o + QPoint(s.at.x, s.at.y));
        const int b = int(s.button);
        switch (s.kind) {
            case gestures::Step::Kind::press:
                pointer.press(b);
                break;
            case gestures::Step::Kind::release:
                pointer.release(b);
                break;
            case gestures::Step::Kind::double_click:
                for (int i = 0; i < 2; ++i) {
                    pointer.press(b);
                    pointer.release(b);
                }
                break;
            case gestures::Step::Kind::move:
                break;
        }
    }
}

void ProgramWindow::click_screen(QPoint at) const {
    session_.run("xdotool",
                 session_.mousemove(at) + QStringList{"sleep", "0.1", "click", "1", "sleep", "0.3"});
}

std::vector<QRect> ProgramWindow::menu_entries(QSize canvas) const {
    const QImage shot = session_.screenshot();
    // Clipping keeps the columns inside the picture when the window hangs over the screen's side.
    const QRect c = client().intersected(shot.rect());
    const int top = c.y(), bottom = canvas_origin(canvas).y();
    // Labels are columns of dark text in the menu bar; a gap wider than a letter's
    // spacing separates two entries.
    const auto cols = runs(c.x(), c.x() + c.width(), 6, [&](int x) {
        for (int y = top; y < bottom; ++y) {
            if (dark(shot.pixel(x, y))) return true;
        }
        return false;
    });
    std::vector<QRect> out;
    // Runs and two-point QRects both include their last index, whereas bottom is the canvas's
    // first row, hence the minus one.
    for (const auto& [x0, x1] : cols)
        out.push_back(QRect(QPoint(x0, top), QPoint(x1, bottom - 1)));
    return out;
}

// Needs the drop-down to be open already, since any dark pixels in the area count as labels.
std::vector<QRect> ProgramWindow::drop_down_entries(const QRect& under) const {
    const QImage shot = session_.screenshot();
    // An entry with left 100 and bottom 91 is searched over x 100 to 259 and y 92 to 291, less
    // where the screen ends sooner.
    const int left = under.left(), right = std::min(shot.width(), under.left() + 160);
    const int top = under.bottom() + 1, bottom = std::min(shot.height(), top + 200);
    const auto rows = runs(top, bottom, 3, [&](int y) {
        for (int x = left; x < right; ++x) {
            if (dark(shot.pixel(x, y))) return true;
        }
        return false;
    });
    std::vector<QRect> out;
    for (const auto& [y0, y1] : rows)
        out.push_back(QRect(QPoint(left, y0), QPoint(right, y1)));
    return out;
}

namespace {

// The menu bar as the program lays it out, left to right, each drop-down's items top to
// bottom.
const std::vector<std::pair<QString, QStringList>>& menu_bar() {
    static const std::vector<std::pair<QString, QStringList>> bar = {
        {"Enregistrer", {}},
        {"Couleurs", {}},
        {"figures", {"Rectangle", "elipse", "ligne", "trait"}},
        {"Epaisseur",
         {QString::fromUtf8("\u2581\u2581"), QString::fromUtf8("\u2582\u2582"),
          QString::fromUtf8("\u2583\u2583"), QString::fromUtf8("\u2584\u2584")}},
        {"Transparent", {}},
        {"Effacer", {}},
        {"Aide", {"Aide"}},
    };
    return bar;
}

}  // namespace

// The index serves both the table and the rectangles found on the screen, so the table's order
// must match the bar's. Names compare exactly, case included.
std::size_t ProgramWindow::menu_index(const QString& entry) {
    const auto& bar = menu_bar();
    for (std::size_t i = 0; i < bar.size(); ++i) {
        if (bar[i].first == entry) return i;
    }
    fail("no menu entry " + entry);
}

// Returns false when the screen does not show the expected menu, and throws when the table does
// not hold the name asked for.
bool ProgramWindow::choose(QSize canvas, const QString& entry, const QString& item) const {
    const std::size_t e = menu_index(entry);
    const std::vector<QRect> bar = menu_entries(canvas);
    // Any other count means that labels were split, merged or not yet painted, and the index would
    // then point at the wrong entry.
    if (bar.size() != menu_bar().size()) return false;
    click_screen(bar[e].center());
    if (item.isEmpty()) return true;
    const qsizetype i = menu_bar()[e].second.indexOf(item);
    if (i < 0) fail("no item " + item + " in " + entry);
    std::vector<QRect> items;
    // Waits for enough rows to reach the item: "ligne" has index 2 and needs three. The image
    // passed in is ignored because drop_down_entries() takes its own.
    if (!wait_until([&](const QImage&) {
            items = drop_down_entries(bar[e]);
            return items.size() > std::size_t(i);
        })) {
        return false;
    }
    click_screen(items[std::size_t(i)].center());
    return true;
}

bool ProgramWindow::dialog_open(const QString& title) const {
    return !session_.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})
                .trimmed()
                .isEmpty();
}

bool ProgramWindow::answer_dialog(const QString& title, const QString& text) const {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!dialog_open(title)) {
        if (Clock::now() > deadline) return false;
        QThread::msleep(100);
    }
    // xdotool types into whichever window has the focus, so the dialog needs a moment to receive
    // it.
    QThread::msleep(300);
    session_.run("xdotool", {"type", "--delay", "20", text});
    session_.run("xdotool", {"key", "Return"});
    return true;
}

// Tests at least once, even with a zero timeout. The time is checked only between rounds, so a
// slow screenshot can overrun it.
bool ProgramWindow::wait_until(const std::function<bool(const QImage&)>& ready,
                               std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    do {
        if (ready(session_.screenshot())) return true;
        QThread::msleep(100);
    } while (Clock::now() < deadline);
    return false;
}

// Asks the window manager to close the window, so the program can react as to a user's close.
// Nothing here waits for it to end.
void ProgramWindow::close() const {
    session_.run("wmctrl", {"-i", "-c", window_});
}

QString ProgramWindow::window_class() const {
    // WM_CLASS(STRING) = "instance", "class"
    const QString text = session_.run("xprop", {"-id", window_, "WM_CLASS"});
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. A window without the property gives an empty string.
    const auto m = QRegularExpression(R"re(=\s*"[^"]*",\s*"([^"]*)")re").match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
