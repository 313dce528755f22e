// make bench-x, second part: how long the program itself stays busy after a right press on a
// dense freehand line, drawn and pressed as a user would on the X server: the program is the
// one make run starts, in its window under openbox, the line is one freehand stroke of many
// motions that criss-cross the middle of the canvas or colour it in, and the press lands on
// it; a short drag of 30 motions and the release follow. The program is busy until its
// threads stop running, as the kernel's scheduler counts their time. With --ratio=2 the
// screen has twice the pixels across and the program shows the same logical pixels on it at
// a device pixel ratio of 2, as on a HiDPI screen scaled by 2.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/drawings/item_mix.h"
#include "support/desktop/x_session.h"
#include "support/desktop/xtest_pointer.h"
#include "support/drawings/dense_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The screen of the benchmark's drawings, so that the pile lies where it lies there.
const QSize kScreen{bench::kAreaWidth, bench::kAreaHeight};
using bench::kPileFrom, bench::kPileTo;
// The program counts as idle once it has run less than this in this long: an idle Qt
// program still wakes now and then for the window manager's messages. Work shorter than
// this after an event counts as none.
constexpr auto kQuietRun = 200us;
constexpr auto kQuietFor = 300ms;
// How often the scheduler's count is read, which is the measure's resolution.
constexpr auto kPoll = 1ms;

// The time all the process's threads have run, in nanoseconds.
std::int64_t run_ns(qint64 pid) {
    std::int64_t total = 0;
    const QString tasks = QString("/proc/%1/task").arg(pid);
    for (const QString& t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + "/" + t + "/schedstat");
        if (f.open(QIODevice::ReadOnly)) total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

struct Busy {
    double wall_ms;  // from the event to the last moment the program ran
    double cpu_ms;   // what it ran in that time, over all its threads
};

// Watches the program from `from` on until it has been quiet, and gives how long it was busy.
Busy busy_after(qint64 pid, Clock::time_point from, std::int64_t run_at_from) {
    struct Sample {
        Clock::time_point at;
        std::int64_t run;
    };
    std::vector<Sample> samples{{from, run_at_from}};
    const auto limit = from + 60s;
    // The earliest sample that may still start the quiet span: one after which the program
    // has run too much can never start it, as the counts only grow.
    std::size_t quiet = 0;
    for (;;) {
        QThread::usleep(std::chrono::microseconds(kPoll).count());
        samples.push_back({Clock::now(), run_ns(pid)});
        while (samples.back().run - samples[quiet].run >=
               std::chrono::nanoseconds(kQuietRun).count())
            ++quiet;
        if (samples.back().at - samples[quiet].at >= kQuietFor) {
            // The program last ran between this sample and the one before it.
            std::size_t last = quiet;
            while (last > 0 && samples[last].run == samples[last - 1].run)
                --last;
            return {std::chrono::duration<double, std::milli>(samples[last].at - from).count(),
                    (samples[last].run - run_at_from) / 1e6};
        }
        if (Clock::now() > limit) throw std::runtime_error("the program never goes quiet");
    }
}

void wait_quiet(qint64 pid) {
    busy_after(pid, Clock::now(), run_ns(pid));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int ratio = 1;
    QString program;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ratio=", 0) == 0 && std::atoi(arg.c_str() + 8) >= 1) {
            ratio = std::atoi(arg.c_str() + 8);
        } else if (program.isEmpty()) {
            program = QString::fromLocal8Bit(argv[i]);
        } else {
            counts.push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (program.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--ratio=2] PROGRAM [MOTIONS...]\n", argv[0]);
        return 2;
    }
    struct Line {
        const char* name;
        std::vector<canvas::Point> (*points)(std::size_t, canvas::Point, canvas::Point,
                                             std::uint64_t);
        std::vector<std::size_t> counts;
    };
    const Line lines[] = {
        {"criss-cross",
         [](std::size_t n, canvas::Point a, canvas::Point b, std::uint64_t seed) {
             return criss_cross(n, a, b, seed);
         },
         counts.empty() ? std::vector<std::size_t>{10000, 30000} : counts},
        {"colouring in",
         [](std::size_t n, canvas::Point a, canvas::Point b, std::uint64_t seed) {
             return colouring_in(n, a, b, seed);
         },
         counts.empty() ? std::vector<std::size_t>{10000, 30000, 50000} : counts},
    };
    bool met = true;
    try {
        char at_ratio[64] = "";
        if (ratio != 1)
            std::snprintf(at_ratio, sizeof at_ratio, ", the program at a device pixel ratio of %d",
                          ratio);
        std::printf(
            "=== Busy after a right press on one freehand line, then 30 motions and the "
            "release, through XTest on Xvfb %dx%d with openbox%s ===\n",
            kScreen.width() * ratio, kScreen.height() * ratio, at_ratio);
        std::printf("%-13s %8s %10s %12s %11s %14s %14s\n", "line", "motions", "drawn in",
                    "press busy", "press CPU", "drag+rel busy", "drag+rel CPU");
        for (const Line& kind : lines) {
            for (const std::size_t n : kind.counts) {
                XSession x(kScreen * ratio);
                ProgramWindow w(x, program, "Pintavo",
                                ratio == 1 ? QStringList()
                                           : QStringList{QString("QT_SCALE_FACTOR=%1").arg(ratio)});
                const QSize canvas = x.screen();
                const qint64 pid = w.process().processId();
                if (!w.choose(canvas, "figures", "ligne"))
                    throw std::runtime_error("the menu does not answer");
                wait_quiet(pid);

                const std::vector<canvas::Point> points = kind.points(n + 1, kPileFrom, kPileTo, 1);
                // The line's points are the canvas's, which the screen shows `ratio` times as
                // fine.
                gestures::Gesture line{
                    gestures::press(gestures::left, {points[0].x * ratio, points[0].y * ratio})};
                for (const canvas::Point& p : points)
                    line.push_back(gestures::move({p.x * ratio, p.y * ratio}));
                line.push_back(gestures::release(gestures::left, line.back().at));
                const std::int64_t before = run_ns(pid);
                const auto drawing = Clock::now();
                w.play_at_once(line, canvas);
                const Busy drawn = busy_after(pid, drawing, before);

                // A point of the line near the middle of the pile, so the press lands on strokes.
                canvas::Point on = points[0];
                auto far = [&](canvas::Point p) {
                    return std::abs(p.x - bench::kPileMiddle.x) +
                           std::abs(p.y - bench::kPileMiddle.y);
                };
                for (const canvas::Point& p : points)
                    if (far(p) < far(on)) on = p;
                XTestPointer pointer(x.display());
                pointer.move(w.canvas_origin(canvas) + QPoint(on.x, on.y) * ratio);
                wait_quiet(pid);

                std::int64_t run = run_ns(pid);
                auto at = Clock::now();
                pointer.press(3);  // the right button
                const Busy press = busy_after(pid, at, run);
                // A short drag, a motion every 8 ms as a hand gives them, and the release.
                run = run_ns(pid);
                at = Clock::now();
                QPoint to = w.canvas_origin(canvas) + QPoint(on.x, on.y) * ratio;
                for (int m = 0; m < 30; ++m) {
                    to += QPoint(2, 1) * ratio;
                    pointer.move(to);
                    QThread::usleep(8000);
                }
                pointer.release(3);
                const Busy drag = busy_after(pid, at, run);

                std::printf("%-13s %8zu %8.2f s %9.1f ms %8.1f ms %11.1f ms %11.1f ms\n", kind.name,
                            n, drawn.wall_ms / 1000, press.wall_ms, press.cpu_ms, drag.wall_ms,
                            drag.cpu_ms);
                std::fflush(stdout);
                met = met && press.wall_ms < 16;
            }
        }
        std::printf("Goal: a press leaves the program busy for less than a frame, 16 ms: %s.\n",
                    met ? "met" : "NOT met");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
