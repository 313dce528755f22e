#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/drawings/item_mix.h"
#include "bench/peers/peer.h"

// Every scenario that the benchmark measures, one row each: registration, the scenarios'
// runs, the report and the scripts (through scenario_table_json) all read them from here.
// The rows are in scenarios/table.cpp.
namespace bench {

class Run;
using Body = void (*)(Run& run);

// Which figure of a row's results a line of the report, a goal or a comparison reads.
enum class Pick { none, mean, median, p99, value };
enum class Unit { time, bytes, seconds };
// The drawings a row runs on: the mix, each dense drawing, or none for what Qt alone takes.
enum class Drawings { none, mix, dense, mix_and_dense };

// How many events a benchmark runs, at the sizes below 10^5, from 10^5 and from 10^6; 0
// runs as many as Google Benchmark's minimum time of 0.3 s takes.
struct Iterations {
    constexpr Iterations(long all) : small(all), big(all), huge(all) {}
    constexpr Iterations(long s, long b, long h) : small(s), big(b), huge(h) {}
    long at(std::size_t n) const { return n >= 1000000 ? huge : n >= 100000 ? big : small; }
    long small, big, huge;
};

// A goal the report checks Pintavo's figure against: on the mix at 10^6 items, where `what`
// says it, on a dense drawing at 10^4 to 10^6 items and on every scaled screen.
struct Goal {
    Pick pick = Pick::none;
    double limit_us = 0;
    const char* what = nullptr;
};

struct ScenarioRow {
    // The name that its benchmarks and results carry before the drawing's suffix.
    const char* name;
    // What runs it. A part has none: the run of the row it is part of measures it and
    // records its results beside its own.
    Body body = nullptr;
    const char* part_of = nullptr;
    Drawings drawings = Drawings::mix;
    // A row of what Qt alone takes: the name that stands for the implementation, at n = 0.
    const char* peer = nullptr;
    // Whether it needs a view, which the linear scan has not.
    bool needs_view = false;
    // Whether a process of its own measures it again on each scaled screen.
    bool on_scaled_screens = false;
    Iterations iterations = 0;
    // The figure that its us_per_op carries and the plot draws: the mean for the queries,
    // which run many times, the median for the rest.
    Pick headline = Pick::median;

    // The report: the label of its lines in the table of each size, and the figures shown,
    // one line each.
    const char* label = nullptr;
    Unit unit = Unit::time;
    Pick shown[2] = {Pick::median, Pick::none};
    Goal goal = {};
    // The figure compared between 10^3 and 10^6 items, if any, and whether its headline is
    // compared with the QGraphicsScenes' at 10^5.
    Pick growth = Pick::none;
    bool against_scene = false;

    // The plot's panel, if it has one; a dense drawing's panel carries the drawing's name.
    const char* plot = nullptr;

    // Where the results file's benchmark rows hold its figure and its p99, a part's on the
    // row of the run that measures it, and what turns the figure into microseconds.
    const char* figure_counter = "us_per_op";
    double figure_scale = 1;
    const char* p99_counter = "p99_us";
};

// The rows, in the order that registration runs them.
std::span<const ScenarioRow> scenario_table();
// The row of that name; it aborts on a name the table does not hold.
const ScenarioRow& scenario_row(std::string_view name);
// The row whose run measures this one: itself unless it is a part.
const ScenarioRow& measured_by(const ScenarioRow& row);
bool runs_on(const ScenarioRow& row, Drawing drawing);
// The implementations that a row runs on, on the mix or on a dense drawing.
std::vector<PeerKind> peers_for(const ScenarioRow& row, Drawing drawing);

// What the names of the scenarios measured on a screen of a device pixel ratio other than 1
// carry after the drawing's: "_x2" at a ratio of 2.
std::string ratio_suffix(double ratio);
// The name of the row on the drawing, as its results carry it: "press_crisscross", say, or
// "press_crisscross_x2" on a screen of a ratio of 2.
std::string scenario_name(const ScenarioRow& row, Drawing d = Drawing::mix, double ratio = 1);

// The table as JSON, for the scripts that read the results: the benchmark puts it in its
// results' context, and prints it for --list-scenarios.
std::string scenario_table_json();

}  // namespace bench
