// make bench-x: on a real X server of its own, the time from a pointer event sent through
// XTest to the moment the server has drawn what the window painted in answer, for the
// drawing window on dense drawings, and for a bare widget that repaints a small square at
// each event: the floor of this machine. With --ratio=2 the server's screen has twice the
// pixels across, which the program shows at a device pixel ratio of 2, as a HiDPI screen
// scaled by 2 does: the same logical pixels, the same gestures, four times the pixels.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/codes.h"
#include "app/program.h"
#include "app/qt_start.h"
#include "bench/drawings/item_mix.h"
#include "bench/x11/x_probe.h"

namespace {

using namespace std::chrono_literals;

// The screen of the X server in logical pixels, as large as the benchmark's drawing area.
constexpr int kWidth = bench::kAreaWidth, kHeight = bench::kAreaHeight;
// The device pixels across each logical one, set once before the server and Qt start.
int ratio = 1;
// Gestures per subject, and drag motions per gesture, out and back.
constexpr int kGestures = 20, kMotions = 20;
// Motions of a freehand line drawn on each subject.
constexpr int kFreehand = 200;
// Beside a subject, the line is drawn in turns with the floor's, a fifth of it at a time:
// this machine's speed wanders from second to second, and a floor measured only after the
// subject would measure another moment.
constexpr int kTurns = 5;
// Where it starts, in the middle of the piles.
const QPoint kFreehandFrom(bench::kPileMiddle.x - 30, bench::kPileMiddle.y - 20);
// Longer than the drag's rest (150 ms), after which the window draws the group exactly.
constexpr auto kQuiet = 400ms;
// How long an event may take to change the window's pixels before it counts as one that
// changed none.
constexpr auto kLimit = 1s;

// An X server of its own: Xvfb on a display it chooses itself.
class OwnServer {
  public:
    OwnServer() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(kWidth * ratio) + "x" + std::to_string(kHeight * ratio) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb gives no display number");
        display_ = ":" + number;
    }
    ~OwnServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The floor: a window that paints a small square where each press and motion lands, and
// nothing else.
class Floor : public QWidget {
  public:
    Floor() { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void mousePressEvent(QMouseEvent* e) override { mark(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { mark(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { mark(e->position().toPoint()); }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), Qt::white);
        p.fillRect(last_, Qt::blue);
    }

  private:
    void mark(QPoint at) {
        update(last_);
        last_ = QRect(at - QPoint(4, 4), QSize(9, 9));
        update(last_);
    }
    QRect last_;
};

struct Subject {
    std::string name;
    std::unique_ptr<QWidget> floor;
    std::unique_ptr<::program> program;
    WId window = 0;
    std::vector<QPoint> presses;  // on the screen, in its own pixels
    QPoint freehand_from;         // where a freehand line starts, on the screen
};

// Where a point of a widget lies in the X server's pixels, which XTest takes: Qt maps it to
// the screen in logical pixels.
QPoint on_screen(const QWidget& w, QPoint p) {
    return w.mapToGlobal(p) * ratio;
}

// A release changes pixels only when the group was dragged through a layer, which the
// window then draws exactly; a press whose item under the pointer is not in the group it
// picked drags nothing, so its motions change no pixel either.
struct Figures {
    std::vector<double> press, motion, release, freehand;
    // The floor's freehand motions, measured again in turns with the subject's: this
    // machine's speed wanders over the minutes that a pile takes, and from one second to the
    // next, and a ratio to a floor measured at another moment would follow that drift.
    std::vector<double> floor_beside;
    int missed = 0;          // presses and motions that changed no pixel
    int quiet_releases = 0;  // releases that needed no repaint
};

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::size_t(std::ceil(q * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Runs f on the GUI thread and waits for it.
void on_gui(const std::function<void()>& f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

void show(QWidget& w) {
    w.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Where presses land: on the strokes of the drawing, as a user aims at them.
std::vector<QPoint> presses_on(const std::vector<bench::MixItem>& items,
                               const std::function<QPoint(canvas::Point)>& to_screen) {
    std::mt19937_64 rng(23);
    std::vector<QPoint> out;
    while (out.size() < std::size_t(kGestures)) {
        const bench::MixItem& s = items[std::size_t(bench::uniform(rng, 0, int(items.size()) - 1))];
        out.push_back(to_screen(s.b));
    }
    return out;
}

void measure_freehand(bench::XProbe& probe, const Subject& s, Figures& f);
void draw_freehand(bench::XProbe& probe, const Subject& s, int from, int to, Figures& f);

// Keeps the time of an event that changed the window's pixels, and counts one that did not.
void keep(Figures& f, std::vector<double>& into, std::optional<double> us) {
    if (us) {
        into.push_back(*us);
    } else {
        ++f.missed;
    }
}

Figures measure(bench::XProbe& probe, const Subject& s) {
    Figures f;
    probe.watch(s.window);
    probe.settle(kQuiet, kLimit);
    // On an empty canvas a right press picks nothing and changes no pixel.
    for (const QPoint& at : s.presses) {
        probe.move(at.x(), at.y());
        probe.settle(kQuiet, kLimit);
        keep(f, f.press, probe.press_us(3, kLimit));
        for (int m = 1; m <= kMotions; ++m) {
            const int k = (m <= kMotions / 2 ? m : kMotions - m) * ratio;
            keep(f, f.motion, probe.move_us(at.x() + 3 * k, at.y() + 2 * k, kLimit));
        }
        if (const auto us = probe.release_us(3, kLimit)) {
            f.release.push_back(*us);
        } else {
            ++f.quiet_releases;
        }
        probe.settle(kQuiet, kLimit);
    }
    return f;
}

// A freehand line with the left button held, one motion of 3 by 2 pixels at a time, as a
// hand draws it, turning back every 20 motions 6 pixels beside where it came, so that each
// motion puts ink where there was none.
void measure_freehand(bench::XProbe& probe, const Subject& s, Figures& f) {
    probe.watch(s.window);
    draw_freehand(probe, s, 0, kFreehand, f);
}

// Motions `from` + 1 to `to` of that line, after a press where motion `from` left it.
void draw_freehand(bench::XProbe& probe, const Subject& s, int from, int to, Figures& f) {
    auto at = [&](int m) {
        const int k = m % 40 < 20 ? m % 40 : 40 - m % 40;
        return s.freehand_from + QPoint(3 * k, 2 * k + 6 * (m / 20)) * ratio;
    };
    probe.move(at(from).x(), at(from).y());
    probe.settle(kQuiet, kLimit);
    probe.press_us(1, kLimit);
    probe.settle(kQuiet, kLimit);
    for (int m = from + 1; m <= to; ++m)
        keep(f, f.freehand, probe.move_us(at(m).x(), at(m).y(), kLimit));
    probe.release_us(1, kLimit);
    probe.settle(kQuiet, kLimit);
}

// The subject's line and the floor's, a part of each in turn, each window raised over the
// other for its part. The floor's times go to the subject's figures as its floor.
void measure_freehand_in_turns(bench::XProbe& probe, QWidget& subject_window, const Subject& s,
                               QWidget& floor_window, const Subject& floor, Figures& f) {
    Figures beside;
    for (int turn = 0; turn < kTurns; ++turn) {
        const int from = turn * kFreehand / kTurns, to = (turn + 1) * kFreehand / kTurns;
        for (const bool own : {true, false}) {
            on_gui([&] {
                QWidget& w = own ? subject_window : floor_window;
                w.raise();
                for (int i = 0; i < 20; ++i)
                    QApplication::processEvents();
            });
            probe.watch(own ? s.window : floor.window);
            draw_freehand(probe, own ? s : floor, from, to, own ? f : beside);
        }
    }
    f.floor_beside = std::move(beside.freehand);
}

// Shows a fresh floor window as the subject.
void show_floor(Subject& s) {
    s.name = "floor: bare widget";
    s.floor = std::make_unique<Floor>();
    s.floor->setFixedSize(kWidth, kHeight);
    show(*s.floor);
    s.window = s.floor->winId();
    s.freehand_from = on_screen(*s.floor, kFreehandFrom);
}

std::string ms(double us) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f ms", us / 1000);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes = {10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) == 0) {
            sizes.clear();
            for (const char* p = arg.c_str() + 8; *p;) {
                char* end = nullptr;
                sizes.push_back(std::strtoull(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg.rfind("--ratio=", 0) == 0 && std::atoi(arg.c_str() + 8) >= 1) {
            ratio = std::atoi(arg.c_str() + 8);
        } else {
            std::fprintf(stderr,
                         "usage: pintavo_bench_x [--sizes=10000,100000,1000000] [--ratio=2]\n");
            return 2;
        }
    }
    OwnServer server;
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt reads the screen's scale once, as it starts; a ratio of 1 is left to the screen.
    if (ratio != 1) setenv("QT_SCALE_FACTOR", std::to_string(ratio).c_str(), 1);
    int qt_argc = 1;
    const auto app = start_qt(qt_argc, argv);
    // Each subject's window closes before the next opens; the loop must outlive them all.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::pair<std::string, Figures>> results;
    std::string failure;
    std::thread driver([&] {
        try {
            bench::XProbe probe(server.display());
            // The floor, the program on an empty canvas, then on each pile at each size.
            struct Plan {
                std::string name;
                bench::Drawing drawing;
                std::size_t n;
            };
            std::vector<Plan> plans = {{"floor: bare widget", bench::Drawing::mix, 0},
                                       {"pintavo, empty canvas", bench::Drawing::mix, 0}};
            for (const bench::Drawing d :
                 {bench::Drawing::criss_cross, bench::Drawing::colouring_in}) {
                for (const std::size_t n : sizes) {
                    plans.push_back(
                        {std::string("pintavo, ") +
                             (d == bench::Drawing::criss_cross ? "criss-cross" : "colouring in") +
                             " of " + std::to_string(n),
                         d, n});
                }
            }
            for (std::size_t k = 0; k < plans.size(); ++k) {
                Subject s;
                s.name = plans[k].name;
                on_gui([&] {
                    if (k == 0) {
                        show_floor(s);
                        QWidget* w = s.floor.get();
                        s.presses = presses_on(bench::make_criss_cross(1000), [&](canvas::Point p) {
                            return on_screen(*w, QPoint(p.x, p.y));
                        });
                        return;
                    }
                    const std::vector<bench::MixItem> items =
                        plans[k].n > 0 ? bench::make_drawing(plans[k].drawing, plans[k].n)
                                       : std::vector<bench::MixItem>{};
                    s.program = std::make_unique<program>();
                    s.program->dessin.figure = tool::kFreehandLine;  // for the left button's line
                    canvas::Surface& surface = s.program->can->surface();
                    for (const bench::MixItem& item : items) {
                        const canvas::Point pts[] = {item.a, item.b};
                        surface.create_line(pts, {.outline = "blue", .width = item.width});
                    }
                    show(s.program->fenetre);
                    s.window = s.program->fenetre.winId();
                    canvas_view::CanvasView* can = s.program->can;
                    if (plans[k].n > 0) {
                        s.presses = presses_on(items, [&](canvas::Point p) {
                            return on_screen(*can, QPoint(p.x, p.y));
                        });
                    }
                    s.freehand_from = on_screen(*can, kFreehandFrom);
                });
                std::fprintf(stderr, "measuring %s\n", s.name.c_str());
                results.push_back({s.name, measure(probe, s)});
                Figures& f = results.back().second;
                if (k == 0) {
                    measure_freehand(probe, s, f);
                } else {
                    Subject beside;
                    on_gui([&] { show_floor(beside); });
                    measure_freehand_in_turns(probe, s.program->fenetre, s, *beside.floor, beside,
                                              f);
                    on_gui([&] { beside.floor.reset(); });
                }
                on_gui([&] {
                    s.floor.reset();
                    s.program.reset();
                });
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); });
    });
    app->exec();
    driver.join();
    if (!failure.empty()) {
        std::fprintf(stderr, "pintavo_bench_x: %s\n", failure.c_str());
        return 1;
    }

    char at_ratio[64] = "";
    if (ratio != 1)
        std::snprintf(at_ratio, sizeof at_ratio, ", the program at a device pixel ratio of %d",
                      ratio);
    std::printf(
        "\n=== From an XTest event to the window's pixels changing, on Xvfb %dx%d%s ===\n"
        "%d right-button gestures each: press, %d drag motions, release; the press lands on a "
        "stroke\n",
        kWidth * ratio, kHeight * ratio, at_ratio, kGestures, kMotions);
    std::printf(
        "free/F: the freehand median over the floor's, measured in turns with each row's\n\n");
    std::printf("%-36s %10s %10s %10s %10s %10s %10s %10s %8s\n", "", "press med", "press p99",
                "motion med", "motion p99", "release", "free med", "free p99", "free/F");
    const Figures& floor = results.front().second;
    auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        char buf[16] = "-";
        if (!a.empty() && !b.empty())
            std::snprintf(buf, sizeof buf, "%.2fx", quantile(a, 0.5) / quantile(b, 0.5));
        return std::string(buf);
    };
    for (const auto& [name, f] : results) {
        std::printf(
            "%-36s %10s %10s %10s %10s %10s %10s %10s %8s\n", name.c_str(),
            ms(quantile(f.press, 0.5)).c_str(), ms(quantile(f.press, 0.99)).c_str(),
            ms(quantile(f.motion, 0.5)).c_str(), ms(quantile(f.motion, 0.99)).c_str(),
            f.release.empty() ? "-" : ms(quantile(f.release, 0.5)).c_str(),
            ms(quantile(f.freehand, 0.5)).c_str(), ms(quantile(f.freehand, 0.99)).c_str(),
            ratio(f.freehand, f.floor_beside.empty() ? floor.freehand : f.floor_beside).c_str());
        if (!f.floor_beside.empty())
            std::printf("    the floor's freehand in turns with it: median %s\n",
                        ms(quantile(f.floor_beside, 0.5)).c_str());
        if (f.missed || f.quiet_releases) {
            std::printf(
                "    %d presses and motions changed no pixel; %d of %d releases needed no "
                "repaint\n",
                f.missed, f.quiet_releases, kGestures);
        }
    }
    // Every press and drag motion on the piles within a frame, and a freehand motion within
    // 1.25 times the floor's median, on the empty canvas and on every pile.
    bool frames = true, freehand = true;
    for (std::size_t k = 1; k < results.size(); ++k) {
        const Figures& f = results[k].second;
        if (k >= 2) {
            frames =
                frames && quantile(f.press, 0.99) <= 16000 && quantile(f.motion, 0.99) <= 16000;
        }
        freehand = freehand && quantile(f.freehand, 0.5) <= 1.25 * quantile(f.floor_beside, 0.5);
    }
    std::printf("\nGoal: every press and drag motion on the piles, p99 within 16 ms: %s\n",
                frames ? "met" : "NOT met");
    std::printf("Goal: freehand motions, median within 1.25x of the floor's: %s\n",
                freehand ? "met" : "NOT met");
    return 0;
}
