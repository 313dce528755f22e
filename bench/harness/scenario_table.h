#pragma once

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

// The name of the scenario on the drawing, as Google Benchmark's rows and the results carry
// it: "press_crisscross", say.
inline std::string scenario_name(Scenario s, Drawing d = Drawing::mix) {
    for (const ScenarioName& n : kScenarioNames) {
        if (n.scenario == s) return n.name + drawing_suffix(d);
    }
    return "?";
}

}  // namespace bench
