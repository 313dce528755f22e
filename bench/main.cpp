#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBackingStore>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/harness/scenario_table.h"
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
// device is an image. And the device pixel ratio of the screen that it shows on.
QImage::Format backing_store_format(double& ratio) {
    canvas_view::CanvasView view("white");
    bench::PaintCounter counter(&view);
    bench::show_view(&view, counter);
    ratio = view.devicePixelRatioF();
    const auto* image = dynamic_cast<const QImage*>(view.backingStore()->paintDevice());
    return image ? image->format() : QImage::Format_Invalid;
}

void usage() {
    std::cerr << "pintavo_bench [Google Benchmark flags] [--sizes=1000,10000,...]\n"
                 "              [--scene-at-million=auto|run|skip] [--budget-seconds=S]\n"
                 "              [--scaled=2,...|none]\n"
                 "pintavo_bench --list-scenarios\n";
}

bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::vector<double> numbers(const char* p) {
    std::vector<double> out;
    while (*p) {
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        if (end == p) return {};
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

// Measures the dense drawings' gestures again on a screen of the ratio, in a process of its
// own, as Qt takes the screen's scale from the environment once, as it starts. The process
// takes this one's arguments, writes its results where this one reads them, and its
// benchmark rows beside this one's, if asked for, in a file whose name carries the ratio.
bool measure_scaled(double ratio, const std::vector<std::string>& arguments,
                    bench::Results& results) {
    QTemporaryFile out_file;
    if (!out_file.open()) return false;
    out_file.close();
    QStringList args = {QString("--at-ratio=%1").arg(ratio),
                        "--results-out=" + out_file.fileName()};
    QString scaled_out;
    for (const std::string& a : arguments) {
        if (starts_with(a, "--scaled=")) continue;
        if (starts_with(a, "--benchmark_out=")) {
            std::string out = a;
            const std::size_t dot = out.rfind('.');
            const std::string suffix = bench::ratio_suffix(ratio);
            out.insert(dot == std::string::npos || dot < out.rfind('/') ? out.size() : dot, suffix);
            args << QString::fromStdString(out);
            scaled_out = QString::fromStdString(out.substr(std::strlen("--benchmark_out=")));
            continue;
        }
        args << QString::fromStdString(a);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return false;
    // Google Benchmark opens its output before it finds that a filter picks none of the
    // scaled screen's rows, and leaves the file empty, which no reader of results takes.
    if (!scaled_out.isEmpty() && QFileInfo(scaled_out).size() == 0) QFile::remove(scaled_out);
    return results.load(out_file.fileName().toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    // The scripts that read the results read the table of scenarios from them, or from here.
    if (argc == 2 && std::strcmp(argv[1], "--list-scenarios") == 0) {
        std::cout << bench::scenario_table_json() << "\n";
        return 0;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string command;
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        command += (i ? " " : "") + std::string(argv[i]);
        if (i > 0) arguments.push_back(argv[i]);
        // Qt reads the scale of the screens once, as it starts.
        if (starts_with(argv[i], "--at-ratio=")) qputenv("QT_SCALE_FACTOR", argv[i] + 11);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    bench::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (starts_with(arg, "--sizes=") && !numbers(arg.c_str() + 8).empty()) {
            settings.sizes.clear();
            for (const double n : numbers(arg.c_str() + 8))
                settings.sizes.push_back(std::size_t(n));
        } else if (arg == "--scene-at-million=run") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::run;
        } else if (arg == "--scene-at-million=skip") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::skip;
        } else if (arg == "--scene-at-million=auto") {
            settings.scene_at_million = bench::Settings::SceneAtMillion::when_fast_enough;
        } else if (arg.rfind("--budget-seconds=", 0) == 0) {
            settings.budget_seconds = std::atof(arg.c_str() + 17);
        } else if (arg == "--scaled=none") {
            settings.scaled.clear();
        } else if (starts_with(arg, "--scaled=") && !numbers(arg.c_str() + 9).empty()) {
            settings.scaled = numbers(arg.c_str() + 9);
        } else if (starts_with(arg, "--at-ratio=")) {
            settings.ratio = std::atof(arg.c_str() + 11);
        } else if (starts_with(arg, "--results-out=")) {
            settings.results_out = arg.substr(14);
        } else {
            std::cerr << "unknown argument: " << arg << "\n";
            usage();
            return 2;
        }
    }

    double ratio = 1;
    const QImage::Format format = backing_store_format(ratio);
    if (format != QImage::Format_Invalid) settings.image_format = format;
    bench::Session session(settings);
    const bool scaled_for_another = !settings.results_out.empty();
    if (!scaled_for_another) bench::check_edge_cases(session.results);
    bench::register_scenarios(session);
    benchmark::AddCustomContext("scenarios", bench::scenario_table_json());
    benchmark::RunSpecifiedBenchmarks();
    session.drop_world();
    benchmark::Shutdown();
    if (scaled_for_another) return session.results.save(settings.results_out) ? 0 : 1;

    bench::RunInfo info;
    info.ratio = ratio;
    for (const double other : settings.scaled) {
        if (other == ratio) continue;
        if (measure_scaled(other, arguments, session.results)) {
            info.scaled.push_back(other);
        } else {
            std::cerr << "pintavo_bench: the gestures at a ratio of " << other
                      << " could not be measured\n";
        }
    }
    info.backing_store_format = format == QImage::Format_Invalid
                                    ? "not an image; repaints use QImage::Format_RGB32"
                                    : format_name(format);
    info.cpus = int(std::thread::hardware_concurrency());
    info.command = command;
    bench::print_report(std::cout, info, session.results);
    return 0;
}
