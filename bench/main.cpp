/*
 * Runs the benchmarks chosen on the command line and prints a report at the end. Arguments pass
 * through Qt, then Google Benchmark, and what is left is read as the program's own settings; an
 * unknown one ends the run with status 2. The image format of a real view is found before the
 * scenarios are registered, because the settings handed to them carry it.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "bench/harness/view_sync.h"
#include "bench/report/report.h"
#include "bench/scenarios/scenarios.h"
#include "canvas_view/canvas_view.h"

namespace {

const char* format_name(QImage::Format f) {
    switch (f) {
        case QImage::Format_RGB32:
            return "QImage::Format_RGB32";
        case QImage::Format_ARGB32:
            return "QImage::Format_ARGB32";
        case QImage::Format_ARGB32_Premultiplied:
            return "QImage::Format_ARGB32_Premultiplied";
        case QImage::Format_RGB888:
            return "QImage::Format_RGB888";
        default:
            return "another QImage format";
    }
}

// The format a view really paints into: on raster platforms the backing store's paint
// device is an image.
QImage::Format backing_store_format() {
    // Needs the QApplication, since a QWidget cannot be made without one. The view is shown before
    // the question is put because a widget has no backing store until its window exists.
    canvas_view::CanvasView view("white");
    bench::PaintCounter counter(&view);
    bench::show_view(&view, counter);
    const auto* image = dynamic_cast<const QImage*>(view.backingStore()->paintDevice());
    // A null cast means the paint device is something other than an image. Format_Invalid carries
    // that to main, which then leaves the format in the settings as it was.
    return image ? image->format() : QImage::Format_Invalid;
}

void usage() {
    std::cerr << "pintavo_bench [Google Benchmark flags] [--sizes=1000,10000,...]\n"
                 "              [--scene-at-million=auto|run|skip] [--budget-seconds=S]\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the QApplication is constructed, so the default has to be
    // in the environment by then. A platform set by the user stands.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Joined before Qt and Google Benchmark strip the arguments they know from argv, so that the
    // report shows the command whole.
    std::string command;
    for (int i = 0; i < argc; ++i)
        command += (i ? " " : "") + std::string(argv[i]);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    bench::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) == 0) {
            // A list given replaces the sizes held so far, so the last --sizes wins.
            settings.sizes.clear();
            for (const char* p = arg.c_str() + 8; *p;) {
                char* end = nullptr;
                settings.sizes.push_back(std::strtoull(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg == "--scene-at-million=run") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::run;
        } else if (arg == "--scene-at-million=skip") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::skip;
        } else if (arg == "--scene-at-million=auto") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::when_fast_enough;
        } else if (arg.rfind("--budget-seconds=", 0) == 0) {
            settings.budget_seconds = std::atof(arg.c_str() + 17);
        } else {
            std::cerr << "unknown argument: " << arg << "\n";
            usage();
            return 2;
        }
    }

    const QImage::Format format = backing_store_format();
    if (format != QImage::Format_Invalid) settings.image_format = format;
    bench::check_edge_cases();
    bench::register_scenarios(settings);
    benchmark::RunSpecifiedBenchmarks();
    bench::release_drawing();
    benchmark::Shutdown();

    bench::RunInfo info;
    info.backing_store_format = format == QImage::Format_Invalid
                                    ? "not an image; repaints use QImage::Format_RGB32"
                                    : format_name(format);
    info.cpus = int(std::thread::hardware_concurrency());
    info.command = command;
    bench::print_report(std::cout, info);
    return 0;
}
