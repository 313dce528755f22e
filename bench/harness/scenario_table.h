#pragma once

#include <cstdio>
#include <string>

#include "bench/drawings/item_mix.h"

// Every scenario that the benchmark measures, named once: registration, the results and the
// report all take the names from here.
namespace bench {

enum class Scenario {
    build,
    bytes,
    hit,
    overlap,
    raise_1,
    raise_10,
    raise_50,
    repaint,
    ingest,
    rect_drag,
    group_drag,
    delete_all,
    // The parts of a right-button gesture and the freehand line on a dense drawing, named
    // with the drawing's suffix.
    press,
    drag,
    release,
    freehand,
    // What Qt alone takes: filling the repaint's image, painting one stroke.
    fill,
    stroke,
};

struct ScenarioName {
    Scenario scenario;
    const char* name;
};

inline constexpr ScenarioName kScenarioNames[] = {
    {Scenario::build, "build"},
    {Scenario::bytes, "bytes"},
    {Scenario::hit, "hit"},
    {Scenario::overlap, "overlap"},
    {Scenario::raise_1, "raise_1"},
    {Scenario::raise_10, "raise_10"},
    {Scenario::raise_50, "raise_50"},
    {Scenario::repaint, "repaint"},
    {Scenario::ingest, "ingest"},
    {Scenario::rect_drag, "rect_drag"},
    {Scenario::group_drag, "group_drag"},
    {Scenario::delete_all, "delete"},
    {Scenario::press, "press"},
    {Scenario::drag, "drag"},
    {Scenario::release, "release"},
    {Scenario::freehand, "freehand"},
    {Scenario::fill, "fill"},
    {Scenario::stroke, "stroke"},
};

// What the names of the scenarios measured on a screen of a device pixel ratio other than 1
// carry after the drawing's: "_x2" at a ratio of 2.
inline std::string ratio_suffix(double ratio) {
    if (ratio == 1) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "_x%g", ratio);
    return buf;
}

// The name of the scenario on the drawing, as Google Benchmark's rows and the results carry
// it: "press_crisscross", say, or "press_crisscross_x2" on a screen of a ratio of 2.
inline std::string scenario_name(Scenario s, Drawing d = Drawing::mix, double ratio = 1) {
    for (const ScenarioName& n : kScenarioNames) {
        if (n.scenario == s) return n.name + drawing_suffix(d) + ratio_suffix(ratio);
    }
    return "?";
}

}  // namespace bench
