/*
 * Measures how fast an implementation builds a drawing, finds the item at a point and tags what a
 * pick square overlaps. Each scenario opens a Run, returns early if it is skipped, and finishes it
 * after the loop. Building also records memory per item and the answers that are compared between
 * implementations.
 */
#include "bench/scenarios/each.h"

#include <tuple>

#include "bench/peers/agreement.h"
#include "render/qt_conversions/fonts.h"

namespace bench {

void build_scenario(benchmark::State& state, PeerKind kind, std::size_t n, Drawing drawing) {
    Run run(state, Scenario::build, kind, n, drawing);
    if (run.skipped()) return;
    for (auto _ : state) {
        World& w = build_world(kind, n, drawing);
        state.SetIterationTime(w.build_seconds);
    }
    World& w = run.world();
    // One sample however often the loop built, in microseconds: a build of 0.25 s is added as
    // 250000.
    run.add_sample(w.build_seconds * 1e6);
    run.finish(w.build_seconds);
    state.counters["build_s"] = w.build_seconds;
    state.counters["bytes_per_item"] = w.bytes_per_item;
    // The rows below belong to the mix alone: the probes are drawn from mix_for(n), which would
    // not match another drawing.
    if (drawing != Drawing::mix) return;
    Result bytes = run.result();
    bytes.scenario = scenario_name(Scenario::bytes);
    bytes.value = w.bytes_per_item;
    record(bytes);
    // The answers to compare with the other implementations', before anything moves. At a
    // million items the scenes' answers would take minutes; they are compared below that.
    if (n >= 1000000 && is_scene(kind)) return;
    std::vector<canvas::Point> probes = probe_points(mix_for(n), n >= 1000000 ? 200 : 1000, 5);
    Answers answers = answer(*w.peer, probes);
    record_answers(n, peer_name(kind), std::move(answers), std::move(probes));
}

void hit_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, Scenario::hit, kind, n);
    if (run.skipped()) return;
    // The points are made before the loop and reused in turn: event 4097 takes the first again.
    const std::vector<canvas::Point> points = probe_points({}, 4096, 11);
    std::size_t i = 0;
    for (auto _ : state) {
        const canvas::Point p = points[i++ % points.size()];
        run.event([&](Peer& peer) { benchmark::DoNotOptimize(peer.item_at(p)); }, false);
        if (run.over_budget()) break;
    }
    run.finish();
}

void overlap_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, Scenario::overlap, kind, n);
    if (run.skipped()) return;
    const std::vector<canvas::Point> points = probe_points({}, 4096, 13);
    std::size_t i = 0;
    for (auto _ : state) {
        const canvas::Point p = points[i++ % points.size()];
        run.event([&](Peer& peer) { peer.tag_overlapping(pick_square(p)); }, false);
        // Untagging stays outside the event, so that it is not timed and the next query starts
        // with nothing tagged.
        run.world().peer->untag();
        if (run.over_budget()) break;
    }
    run.finish();
}

}  // namespace bench
