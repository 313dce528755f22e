#pragma once

#include <QImage>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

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

// Registers every scenario with Google Benchmark, size by size and implementation by
// implementation, in an order that lets one drawing serve all scenarios of a pair.
void register_scenarios(const Settings& settings);

// Compares every implementation with Pintavo on the hand-made drawing of edge_cases().
void check_edge_cases();

// Frees the drawing that the last scenarios shared. Its widgets must go before the
// application object, which a run filtered to a few scenarios would otherwise outlive.
void release_drawing();

}  // namespace bench
