/*
 * Turns the settings into a list of Google Benchmark registrations, each a name, a callable and an
 * iteration count, and checks the implementations against each other on a small drawing.
 * Registration only queues the work: the callables run later, in the order they were added, and
 * successive scenarios of one size, drawing and implementation work on the same shared drawing.
 * That makes the order of the calls part of the measurement, with the build first and the deletion
 * last.
 */
#include "bench/scenarios/scenarios.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/peers/agreement.h"
#include "bench/scenarios/each.h"

namespace bench {
namespace {

// A positive count fixes the number of iterations; zero leaves it to the library, which repeats
// until 0.3 seconds of reported time are reached.
template <typename F>
void add(const std::string& name, F f, benchmark::IterationCount iterations) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), f);
    // With manual time the library counts only what a scenario passes to SetIterationTime, so
    // setup between events stays out of the figures.
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (iterations > 0) {
        b->Iterations(iterations);
    } else {
        b->MinTime(0.3);
    }
}

// A benchmark's name: the scenario's, the implementation's and the size, as the plot reads,
// and on a scaled screen its ratio after them, as in "press_crisscross/pintavo/10000/x2", so
// that a filter that picks a scenario picks it on every screen.
std::string benchmark_name(Scenario s, Drawing d, const std::string& peer, std::size_t n) {
    const std::string at = ratio_suffix(settings().ratio);
    // The suffix's first character gives way to a slash, which makes the ratio a path part of its
    // own; an empty suffix adds nothing.
    return scenario_name(s, d) + "/" + peer + "/" + std::to_string(n) +
           (at.empty() ? "" : "/" + at.substr(1));
}

}  // namespace

void register_scenarios(const Settings& s) {
    // Must come before any name is made, since benchmark_name reads the ratio from these shared
    // settings.
    settings() = s;
    // A process that measures a scaled screen for another measures only the right-button
    // gestures on the dense drawings, which the screen's pixels weigh on most.
    const bool gestures_only = !s.results_out.empty();
    if (!gestures_only) {
        add(benchmark_name(Scenario::fill, Drawing::mix, "qimage", 0), fill_floor, 0);
        add(benchmark_name(Scenario::stroke, Drawing::mix, "qpainter", 0), stroke_floor, 0);
    }
    for (const std::size_t n : s.sizes) {
        // The dense drawings, first for each size, against the grown scene and the scan.
        const bool million = n >= 1000000;
        for (const Drawing drawing : kDenseDrawings) {
            for (const PeerKind kind : {PeerKind::pintavo, PeerKind::scene_grown, PeerKind::scan}) {
                auto name = [&](Scenario s) {
                    return benchmark_name(s, drawing, peer_name(kind), n);
                };
                // One iteration, as the drawing it leaves behind serves the scenarios that follow.
                // The lambdas capture by value because they run after these loops have ended.
                add(
                    name(Scenario::build),
                    [=](benchmark::State& st) { build_scenario(st, kind, n, drawing); }, 1);
                // An iteration is a whole gesture with ten motions, so 40 of them give up to 400
                // drag samples.
                add(
                    name(Scenario::press),
                    [=](benchmark::State& st) { gesture_scenario(st, drawing, kind, n); },
                    million ? 20 : 40);
                // The scan gets only the build and the press here.
                if (kind == PeerKind::scan || gestures_only) continue;
                add(
                    name(Scenario::freehand),
                    [=](benchmark::State& st) { freehand_scenario(st, drawing, kind, n); }, 300);
            }
        }
        if (gestures_only) continue;
        const bool huge = n >= 1000000, big = n >= 100000;
        for (const PeerKind kind : kAllPeers) {
            auto name = [&](Scenario s) {
                return benchmark_name(s, Drawing::mix, peer_name(kind), n);
            };
            const bool has_view = kind != PeerKind::scan;
            add(
                name(Scenario::build), [=](benchmark::State& st) { build_scenario(st, kind, n); },
                1);
            add(
                name(Scenario::hit), [=](benchmark::State& st) { hit_scenario(st, kind, n); }, 0);
            add(
                name(Scenario::overlap),
                [=](benchmark::State& st) { overlap_scenario(st, kind, n); }, 0);
            // Raising changes the stacking order, so it follows the queries, which thus see the
            // drawing as built.
            for (const auto& [scenario, percent] : {std::pair{Scenario::raise_1, 1},
                                                    {Scenario::raise_10, 10},
                                                    {Scenario::raise_50, 50}}) {
                add(
                    name(scenario),
                    [=](benchmark::State& st) { raise_scenario(st, kind, n, percent); },
                    huge  ? 3
                    : big ? 5
                          : 20);
            }
            if (has_view) {
                add(
                    name(Scenario::repaint),
                    [=](benchmark::State& st) { repaint_scenario(st, kind, n); },
                    huge  ? 2
                    : big ? 5
                          : 20);
                add(
                    name(Scenario::ingest),
                    [=](benchmark::State& st) { ingest_scenario(st, kind, n); }, 300);
                add(
                    name(Scenario::rect_drag),
                    [=](benchmark::State& st) { rect_drag_scenario(st, kind, n); }, 300);
                add(
                    name(Scenario::group_drag),
                    [=](benchmark::State& st) { group_drag_scenario(st, kind, n); }, 100);
            }
            // Last of its group because it empties the drawing and then drops it. Each iteration
            // after the first needs a rebuild, so 5 iterations cost four more builds; from 100000
            // items up, one iteration avoids them.
            add(
                name(Scenario::delete_all),
                [=](benchmark::State& st) { delete_scenario(st, kind, n); }, big ? 1 : 5);
        }
    }
}

void release_drawing() {
    drop_world();
}

void check_edge_cases() {
    const EdgeCases cases = edge_cases();
    std::unique_ptr<Peer> pintavo = make_peer(PeerKind::pintavo);
    pintavo->build(cases.items);
    // These answers are the reference, so the other implementations must be given the same items
    // and the same probes.
    const Answers expected = answer(*pintavo, cases.probes);
    for (const PeerKind kind : kAllPeers) {
        if (kind == PeerKind::pintavo) continue;
        std::unique_ptr<Peer> peer = make_peer(kind);
        peer->build(cases.items);
        record_edge_cases(peer->name(),
                          disagreements(expected, answer(*peer, cases.probes), cases.probes),
                          cases.probes.size());
    }
}

}  // namespace bench
