#pragma once

#include <QImage>
#include <cstddef>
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
};

}  // namespace bench
