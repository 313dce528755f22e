#pragma once

#include <QImage>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// What the command line sets for a run.
struct Settings {
    std::vector<std::size_t> sizes = {1000, 10000, 100000, 1000000};
    // QGraphicsScene at a million items: always measured, never, or measured beyond its
    // build only when that build took at most two minutes.
    enum class SceneAtMillion {
        when_fast_enough,
        run,
        skip
    } scene_at_million = SceneAtMillion::when_fast_enough;
    double budget_seconds = 20;  // per benchmark; a slower one stops early and says so
    QImage::Format image_format = QImage::Format_RGB32;
    // The device pixel ratios of the screens at which a process of its own measures the
    // dense drawings' gestures again, beside the platform's own: a scaled screen paints the
    // same logical pixels as several device pixels each.
    std::vector<double> scaled = {2};
    // In such a process, the ratio that it measures at, which its scenarios' names carry,
    // and where it writes its results for the process that prints the table.
    double ratio = 1;
    std::string results_out;
};

}  // namespace bench
