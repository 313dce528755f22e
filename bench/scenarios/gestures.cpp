#include "bench/scenarios/each.h"

#include <cstdio>
#include <random>

namespace bench {
namespace {

// Where a user presses on a pile: on its strokes and shapes, chosen from the drawing.
std::vector<canvas::Point> presses_on(const std::vector<MixItem>& items, std::size_t count) {
    std::mt19937_64 rng(17);
    std::vector<canvas::Point> out;
    while (out.size() < count) {
        const MixItem& s = items[std::size_t(uniform(rng, 0, int(items.size()) - 1))];
        out.push_back(s.kind == canvas::Kind::line ? s.b
                                                   : canvas::Point{s.a.x, (s.a.y + s.b.y) / 2});
    }
    return out;
}

// The figures of a gesture's part, in the form a message of a run cut short carries them.
std::string part_figures(Scenario part, Samples& samples) {
    const std::string name = scenario_name(part);
    char out[96];
    std::snprintf(out, sizeof out, " %s_median_us=%.3f %s_p99_us=%.3f", name.c_str(),
                  samples.quantile(0.5), name.c_str(), samples.quantile(0.99));
    return out;
}

// Per-event times of one part of a gesture, reported as a row of its own.
void report_part(benchmark::State& state, Run& run, Scenario part, Samples& samples) {
    Result r = run.result();
    r.scenario = scenario_name(part, run.drawing(), settings().ratio);
    r.set(samples.summary());
    record(r);
    const std::string name = scenario_name(part);
    state.counters[name + "_median_us"] = r.median_us;
    state.counters[name + "_p99_us"] = r.p99_us;
}

}  // namespace

// A right-button gesture on a dense drawing, as a user makes it: the press picks, tags and
// raises what lies under the pointer and the view shows it; ten motions drag the group out
// and back; the release drops it and the view draws it exactly where it rests, which a
// small group, drawn exactly all along, needs no paint for.
void gesture_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n) {
    Run run(state, Scenario::press, kind, n, drawing);
    if (run.skipped()) return;
    const std::vector<canvas::Point> presses = presses_on(items_for(drawing, n), 64);
    Samples drags, releases;
    std::size_t i = 0, picked = 0;
    std::uint64_t painted = 0;
    run.world();
    drain_events();
    for (auto _ : state) {
        const canvas::Point p = presses[i++ % presses.size()];
        const std::uint64_t painted_before = run.world().peer->items_painted();
        run.event([&](Peer& peer) {
            benchmark::DoNotOptimize(peer.item_at(p));
            peer.tag_overlapping(pick_square(p));
            peer.raise_tagged();
        });
        painted += run.world().peer->items_painted() - painted_before;
        picked += run.world().peer->tagged().size();
        for (int motion = 0; motion < 10; ++motion) {
            const int sign = motion < 5 ? 1 : -1;
            run.event([&](Peer& peer) { peer.move_tagged(3 * sign, 2 * sign); }, true, &drags);
        }
        run.event(
            [](Peer& peer) {
                peer.untag();
                peer.rest();
            },
            true, &releases, true);
        if (run.over_budget([&] {
                return part_figures(Scenario::drag, drags) +
                       part_figures(Scenario::release, releases);
            }))
            break;
    }
    const std::size_t presses_made = std::max<std::size_t>(i, 1);
    run.result().detail =
        std::to_string(picked / presses_made) + " items picked by a press, on average";
    // What the repaint of a press must paint bounds its time from below, at the stroke
    // floor's cost an item.
    if (painted > 0) {
        run.result().detail +=
            ", and " + std::to_string(painted / presses_made) + " items painted by its repaint";
    }
    report_part(state, run, Scenario::drag, drags);
    report_part(state, run, Scenario::release, releases);
    run.finish();
}

// A freehand line drawn over a dense drawing: a left press, then a motion at a time, each
// adding a segment on top of the pile.
void freehand_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n) {
    Run run(state, Scenario::freehand, kind, n, drawing);
    add_segments(state, run, StrokeWalker(5, {.shortest = 3, .longest = 6, .lifts = false}));
}

}  // namespace bench
