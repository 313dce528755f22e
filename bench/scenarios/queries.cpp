#include "bench/scenarios/each.h"

#include <tuple>

#include "bench/peers/agreement.h"
#include "render/qt_conversions/fonts.h"

namespace bench {

void build_scenario(Run& run) {
    if (run.skipped()) return;
    benchmark::State& state = run.state();
    const auto [kind, n, drawing] = run.at();
    for (auto _ : state) {
        World& w = run.session().build_world(run.at());
        state.SetIterationTime(w.build_seconds);
    }
    World& w = run.world();
    run.add_sample(w.build_seconds * 1e6);
    run.finish(w.build_seconds);
    // The plot reads these two, which the table names as the build's figure and the bytes'.
    const ScenarioRow& bytes_row = scenario_row("bytes");
    state.counters[run.row().figure_counter] = w.build_seconds;
    state.counters[bytes_row.figure_counter] = w.bytes_per_item;
    if (!runs_on(bytes_row, drawing)) return;
    Result bytes = run.result();
    bytes.scenario = scenario_name(bytes_row, drawing);
    bytes.value = w.bytes_per_item;
    run.session().results.record(bytes);
    // The answers to compare with the other implementations', before anything moves. At a
    // million items the scenes' answers would take minutes; they are compared below that.
    if (n >= 1000000 && is_scene(kind)) return;
    std::vector<canvas::Point> probes = probe_points(run.items(), n >= 1000000 ? 200 : 1000, 5);
    Answers answers = answer(*w.peer, probes);
    run.session().results.record_answers(n, peer_name(kind), std::move(answers), std::move(probes));
}

void hit_scenario(Run& run) {
    if (run.skipped()) return;
    const std::vector<canvas::Point> points = probe_points({}, 4096, 11);
    std::size_t i = 0;
    for (auto _ : run.state()) {
        const canvas::Point p = points[i++ % points.size()];
        run.event([&](Peer& peer) { benchmark::DoNotOptimize(peer.item_at(p)); }, false);
        if (run.over_budget()) break;
    }
    run.finish();
}

void overlap_scenario(Run& run) {
    if (run.skipped()) return;
    const std::vector<canvas::Point> points = probe_points({}, 4096, 13);
    std::size_t i = 0;
    for (auto _ : run.state()) {
        const canvas::Point p = points[i++ % points.size()];
        run.event([&](Peer& peer) { peer.tag_overlapping(pick_square(p)); }, false);
        run.world().peer->untag();
        if (run.over_budget()) break;
    }
    run.finish();
}

}  // namespace bench
