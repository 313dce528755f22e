#include "e2e/wayland_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/desktop/processes.h"
#include "support/desktop/screen_reading.h"

namespace {

using Clock = std::chrono::steady_clock;

using desktop_processes::fail;

// sway ends its clients and its XWayland before itself, so it is given longer.
void stop(QProcess& p) {
    desktop_processes::stop(p, 5000);
}

bool running_as_root() {
    return geteuid() == 0;
}

// The account that sway and the programs run as where the tests run as root.
const passwd* unprivileged() {
    return getpwnam("nobody");
}

// What a session's programs take from the environment that the tests were started in:
// nothing that would lead them to another display or desktop.
QProcessEnvironment bare_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK",
                             "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "KDE_FULL_SESSION", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME"})
        env.remove(name);
    return env;
}

QString first_entry(const QString& folder, const QString& pattern) {
    const QStringList found = QDir(folder).entryList({pattern}, QDir::System | QDir::Files);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

// The windows anywhere in sway's tree, tiled or floating.
void collect(const QJsonObject& node, std::vector<QJsonObject>& out) {
    if (node.contains("pid")) out.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray())
            collect(child.toObject(), out);
    }
}

QRect rect_of(const QJsonValue& v) {
    const QJsonObject r = v.toObject();
    return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
            r.value("height").toInt()};
}

}  // namespace

QString WaylandSession::unavailable() {
    for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "Xwayland", "setpriv"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QString(tool) + " is not installed (scripts/install-deps installs it)";
    }
    if (running_as_root() && !unprivileged())
        return "sway refuses to run as root, and there is no user \"nobody\" to run it as";
    return {};
}

WaylandSession::WaylandSession(QSize output, double scale) : output_(output), scale_(scale) {
    if (const QString why = unavailable(); !why.isEmpty()) fail(why);
    if (!dir_.isValid()) fail("no temporary folder");
    give(dir_.path());
    runtime_ = dir_.filePath("runtime");
    home_ = dir_.filePath("home");
    for (const QString& d : {runtime_, home_}) {
        QDir().mkdir(d);
        give(d);
    }
    // Wayland clients refuse a runtime folder that others may enter.
    chmod(runtime_.toLocal8Bit().constData(), 0700);
    if (running_as_root()) {
        // Where the X sockets' folder is missing, XWayland would make it as the session's user
        // and closed to other users' X servers; the system's is root's and everyone's, with the
        // sticky bit.
        const QByteArray sockets = "/tmp/.X11-unix";
        if (mkdir(sockets.constData(), 01777) == 0) chmod(sockets.constData(), 01777);
    }

    // The one output at a fixed size, XWayland, and no bar, no bindings and no frames. The
    // program's window cannot be resized, and sway would float it anyway for that; a floating
    // window may be larger than the output. sway centres it, and one taller than the output by
    // an odd number of pixels comes to lie half a pixel off, where an X client draws a click
    // a pixel above the pointer: the window goes to the output's top-left corner instead.
    // XWayland's display is written where the tests read it, from sway's own environment.
    const QString display_file = dir_.filePath("x-display");
    const QString config = dir_.filePath("config");
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) fail("cannot write sway's configuration");
        f.write(QString("output * mode %1x%2 position 0 0 scale %4\n"
                        "xwayland enable\n"
                        "default_border none\n"
                        "default_floating_border none\n"
                        "floating_maximum_size -1 x -1\n"
                        "focus_follows_mouse no\n"
                        "mouse_warping none\n"
                        "for_window [title=\"^Pintavo$\"] floating enable, move position 0 0\n"
                        "exec printenv DISPLAY > %3.part && mv %3.part %3\n")
                    .arg(output.width())
                    .arg(output.height())
                    .arg(display_file)
                    .arg(scale)
                    .toUtf8());
    }
    give(config);

    QProcessEnvironment env = bare_environment();
    env.insert("HOME", home_);
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_RENDERER", "pixman");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    sway_ = std::make_unique<QProcess>();
    sway_->setProcessEnvironment(env);
    sway_->setWorkingDirectory(home_);
    sway_->setStandardOutputFile(dir_.filePath("sway.log"));
    sway_->setStandardErrorFile(dir_.filePath("sway.log"), QIODevice::Append);
    sway_->start("setpriv", as_user() << "sway"
                                      << "-c" << config);
    if (!sway_->waitForStarted(5000)) fail("sway does not start");

    // sway is ready once both its sockets are there and it answers for its output.
    auto log = [&] {
        QFile f(dir_.filePath("sway.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
    };
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (sway_->state() == QProcess::NotRunning) fail("sway ended at once:\n" + log());
        socket_ = first_entry(runtime_, "wayland-[0-9]*");
        if (socket_.endsWith(".lock")) socket_.clear();
        ipc_ = first_entry(runtime_, "sway-ipc.*.sock");
        if (!socket_.isEmpty() && !ipc_.isEmpty()) {
            const QJsonArray outputs =
                QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", "get_outputs"})).array();
            if (!outputs.isEmpty() &&
                on_output(rect_of(outputs.first().toObject().value("rect"))).size() == output) {
                pointer_ = std::make_unique<WaylandPointer>(socket_);
                hold_keyboard();
                return;
            }
        }
        QThread::msleep(100);
    }
    fail("sway does not come up:\n" + log());
}

void WaylandSession::hold_keyboard() {
    // Each wtype brings a keyboard of its own and takes it away when it ends. A window binds
    // the seat's keyboard afresh when the seat comes to have one, and the first keys that come
    // before it has are lost; a keyboard that stays, a wtype that types nothing and waits
    // for the session's end, keeps the seat's.
    keyboard_ = std::make_unique<QProcess>();
    QProcessEnvironment env = bare_environment();
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.insert("WAYLAND_DISPLAY", socket_);
    keyboard_->setProcessEnvironment(env);
    keyboard_->start("wtype", {"-s", "86400000"});  // a day, in milliseconds
    if (!keyboard_->waitForStarted(5000)) fail("wtype does not start");
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        const QJsonArray seats =
            QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", "get_seats"})).array();
        // The seat's capabilities, a bit each as Wayland numbers them: 2 is a keyboard.
        if (!seats.isEmpty() && (seats.first().toObject().value("capabilities").toInt() & 2))
            return;
        QThread::msleep(100);
    }
    fail("the seat gets no keyboard");
}

QRect WaylandSession::on_output(const QRect& layout) const {
    // sway scales each edge and rounds it to the output's pixels, as it draws the window.
    const auto edge = [this](int at) { return int(std::lround(at * scale_)); };
    return QRect(
        QPoint(edge(layout.left()), edge(layout.top())),
        QPoint(edge(layout.left() + layout.width()) - 1, edge(layout.top() + layout.height()) - 1));
}

WaylandSession::~WaylandSession() {
    if (keyboard_) stop(*keyboard_);
    pointer_.reset();
    QFile written(dir_.filePath("x-display"));
    const QString display =
        written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()).trimmed() : "";
    if (sway_) stop(*sway_);
    // XWayland is not sway's child: it ends once sway has gone, and takes its socket along.
    if (display.startsWith(':')) {
        const QString socket = "/tmp/.X11-unix/X" + display.mid(1);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (QFileInfo::exists(socket) && Clock::now() < deadline)
            QThread::msleep(100);
    }
}

QStringList WaylandSession::as_user() const {
    // The programs end with the tests, however the tests end.
    QStringList args = {"--pdeathsig", "TERM"};
    if (running_as_root()) {
        const passwd* user = unprivileged();
        args << QString("--reuid=%1").arg(user->pw_uid) << QString("--regid=%1").arg(user->pw_gid)
             << "--init-groups";
    }
    return args << "--";
}

void WaylandSession::give(const QString& path) const {
    if (!running_as_root()) return;
    const passwd* user = unprivileged();
    if (chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
        fail("cannot give " + path + " to " + user->pw_name);
}

QProcessEnvironment WaylandSession::environment() const {
    QProcessEnvironment env = bare_environment();
    env.insert("HOME", home_);
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.insert("WAYLAND_DISPLAY", QFileInfo(socket_).fileName());
    env.insert("DISPLAY", x_display());
    return env;
}

std::unique_ptr<QProcess> WaylandSession::start(const QString& binary,
                                                const QProcessEnvironment& env) const {
    QString program = binary;
    if (running_as_root()) {
        // The build tree may lie where the session's user cannot reach, such as under /root.
        program = dir_.filePath(QFileInfo(binary).fileName());
        if (!QFile::exists(program) && !QFile::copy(binary, program)) fail("cannot copy " + binary);
        give(program);
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(home_);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start("setpriv", as_user() << program);
    if (!p->waitForStarted(5000)) fail(binary + " does not start");
    return p;
}

QString WaylandSession::folder(const QString& name) const {
    const QString path = dir_.filePath(name);
    if (!QDir().mkdir(path)) fail("cannot make " + path);
    give(path);
    return path;
}

QByteArray WaylandSession::run(const QString& program, const QStringList& args,
                               int timeout_ms) const {
    QProcessEnvironment env = bare_environment();
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.insert("WAYLAND_DISPLAY", socket_);
    env.insert("SWAYSOCK", ipc_);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeout_ms)) {
        stop(p);
        fail(program + " " + args.join(' ') + " does not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

QJsonObject WaylandSession::tree() const {
    return QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", "get_tree"})).object();
}

QImage WaylandSession::screenshot() const {
    // PPM, which grim writes without compressing.
    const QImage img = QImage::fromData(run("grim", {"-t", "ppm", "-"}, 15000), "PPM");
    if (img.isNull()) fail("no screenshot");
    return img.convertToFormat(QImage::Format_RGB32);
}

void WaylandSession::cursor(const QString& command) const {
    const QJsonArray replies = QJsonDocument::fromJson(run("swaymsg", {"-r", command})).array();
    if (replies.isEmpty() || !replies.first().toObject().value("success").toBool())
        fail("sway refuses " + command);
}

void WaylandSession::move_pointer(QPoint to) const {
    if (held_) {
        pointer_->move(to, output_);
        return;
    }
    // sway's cursor commands count in its layout's whole pixels, so on a scaled output they
    // reach the layout pixel that holds the place. sway leaves a coordinate given as 0 as it
    // was, so such a place is reached from 1.
    const QPoint layout(int(to.x() / scale_), int(to.y() / scale_));
    cursor(QString("seat - cursor set %1 %2")
               .arg(std::max(1, layout.x()))
               .arg(std::max(1, layout.y())));
    if (layout.x() <= 0 || layout.y() <= 0)
        cursor(QString("seat - cursor move %1 %2")
                   .arg(layout.x() <= 0 ? -1 : 0)
                   .arg(layout.y() <= 0 ? -1 : 0));
}

void WaylandSession::press(int button) const {
    cursor(QString("seat - cursor press button%1").arg(button));
    held_ |= 1 << button;
}

void WaylandSession::release(int button) const {
    cursor(QString("seat - cursor release button%1").arg(button));
    held_ &= ~(1 << button);
}

void WaylandSession::type(const QString& text, const QStringList& keys) const {
    QStringList args = {"-d", "20"};
    // wtype reads a text that starts with "-" as an option; the tests type paths.
    if (!text.isEmpty()) args << text;
    for (const QString& k : keys)
        args << "-k" << k;
    run("wtype", args, 30000);
}

QString WaylandSession::x_display() const {
    if (!x_display_.isEmpty()) return x_display_;
    QFile f(dir_.filePath("x-display"));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!f.exists() && Clock::now() < deadline)
        QThread::msleep(100);
    if (!f.open(QIODevice::ReadOnly)) fail("sway gives no X display");
    x_display_ = QString::fromUtf8(f.readAll()).trimmed();
    if (x_display_.isEmpty()) fail("sway has no XWayland");
    return x_display_;
}

WaylandWindow::WaylandWindow(WaylandSession& session, const QString& binary,
                             const QString& platform, const QStringList& settings,
                             const QString& title)
    : session_(session), title_(title) {
    QProcessEnvironment env = session.environment();
    env.insert("QT_QPA_PLATFORM", platform);
    for (const QString& s : settings)
        env.insert(s.section('=', 0, 0), s.section('=', 1));
    process_ = session.start(binary, env);
    // The window is there once sway shows it and it has painted its white canvas.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (process_->state() == QProcess::NotRunning)
            fail(binary + " ended with status " + QString::number(process_->exitCode()));
        const QRect c = client();
        if (node().value("visible").toBool() && !c.isEmpty()) {
            // The lowest row of the window that the output shows lies on the canvas.
            const QImage shot = session.screenshot();
            const QPoint on_canvas(c.x() + 1, std::min(c.bottom(), shot.height() - 1));
            if (shot.rect().contains(on_canvas) && shot.pixel(on_canvas) == qRgb(255, 255, 255))
                return;
        }
        QThread::msleep(100);
    }
    fail("no window titled " + title);
}

WaylandWindow::~WaylandWindow() {
    stop(*process_);
}

QJsonObject WaylandWindow::node_named(const QString& title) const {
    std::vector<QJsonObject> windows;
    collect(session_.tree(), windows);
    for (const QJsonObject& w : windows) {
        if (w.value("name").toString() == title &&
            w.value("pid").toInteger() == process_->processId())
            return w;
    }
    return {};
}

QRect WaylandWindow::client() const {
    const QJsonObject n = node();
    // The window's own area lies in its container's, which holds sway's frame around it.
    return session_.on_output(
        rect_of(n.value("window_rect")).translated(rect_of(n.value("rect")).topLeft()));
}

QPoint WaylandWindow::canvas_origin(QSize canvas) const {
    const QRect c = client();
    return {c.x(), c.y() + c.height() - canvas.height()};
}

void WaylandWindow::play(const gestures::Gesture& g, QSize canvas) const {
    const struct {
        const WaylandSession& session;
        void move(int x, int y) const { session.move_pointer({x, y}); }
        void press(int b) const { session.press(b); }
        void release(int b) const { session.release(b); }
    } pointer{session_};
    const QPoint o = canvas_origin(canvas);
    // A hand's pace, as the X tests play it.
    gestures::play_on(pointer, g, o.x(), o.y(), [] { QThread::msleep(50); });
    rest_pointer();
}

void WaylandWindow::click_screen(QPoint at) const {
    session_.move_pointer(at);
    QThread::msleep(100);
    session_.press(1);
    session_.release(1);
    QThread::msleep(300);
}

void WaylandWindow::rest_pointer() const {
    session_.move_pointer({session_.output().width() - 1, session_.output().height() - 1});
}

std::vector<QRect> WaylandWindow::menu_entries(QSize canvas) const {
    return screen_reading::menu_entries(session_.screenshot(), client(), canvas_origin(canvas).y(),
                                        session_.scale());
}

bool WaylandWindow::choose(QSize canvas, const QString& entry, const QString& item) const {
    const bool chosen = screen_reading::choose(
        {[this] { return session_.screenshot(); }, [this](QPoint at) { click_screen(at); },
         client(), canvas_origin(canvas).y(), session_.scale()},
        entry, item);
    rest_pointer();
    return chosen;
}

bool WaylandWindow::wait_until(const std::function<bool(const QImage&)>& ready,
                               std::chrono::milliseconds timeout) const {
    return screen_reading::wait_for([this] { return session_.screenshot(); }, ready, timeout);
}

bool WaylandWindow::wait_for_focus(const QString& title) const {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (node_named(title).value("focused").toBool()) return true;
        QThread::msleep(100);
    }
    return false;
}

bool WaylandWindow::answer_dialog(const QString& title, const QString& text) const {
    if (!wait_for_focus(title)) return false;
    session_.type(text, {"Return"});
    return true;
}

bool WaylandWindow::cancel_dialog(const QString& title) const {
    if (!wait_for_focus(title)) return false;
    session_.type({}, {"Escape"});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (dialog_open(title)) {
        if (Clock::now() > deadline) return false;
        QThread::msleep(100);
    }
    return true;
}
