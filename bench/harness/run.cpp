#include "bench/harness/run.h"

#include <malloc.h>

#include <cstdio>

namespace bench {

std::size_t heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

const std::vector<MixItem>& Session::items(Drawing d, std::size_t n) {
    if (items_for_ != std::pair{d, n}) {
        items_ = {};
        items_ = make_drawing(d, n);
        items_for_ = {d, n};
    }
    return items_;
}

void Session::drop_world() {
    world_.counter.reset();
    world_.peer.reset();
    drain_events();
}

World& Session::build_world(const Case& c) {
    drop_world();
    World& w = world_;
    const std::vector<MixItem>& mix = items(c.drawing, c.n);
    w.built_for = c;
    w.peer = make_peer(c.kind);
    drain_events();
    const std::size_t before = heap_bytes();
    const Clock::time_point t0 = Clock::now();
    w.peer->build(mix);
    w.build_seconds = micros(Clock::now() - t0) / 1e6;
    w.bytes_per_item = (double(heap_bytes()) - double(before)) / double(c.n);
    if (QWidget* view = w.peer->view()) {
        w.counter = std::make_unique<PaintCounter>(w.peer->painted_widget());
        show_view(view, *w.counter);
    }
    return w;
}

World& Session::world_for(const Case& c) {
    if (world_.peer && world_.built_for == c) return world_;
    return build_world(c);
}

bool is_scene(PeerKind kind) {
    return kind == PeerKind::scene_grown || kind == PeerKind::scene_bulk;
}

std::optional<std::string> Session::skip_reason(const ScenarioRow& row, const Case& c) const {
    if (!is_scene(c.kind) || c.n < 1000000) return std::nullopt;
    using S = Settings::SceneAtMillion;
    if (settings.scene_at_million == S::run) return std::nullopt;
    if (settings.scene_at_million == S::skip) return "skipped on request";
    const ScenarioRow& build = scenario_row("build");
    if (&row == &build) return std::nullopt;
    const Result* built =
        results.find(scenario_name(build, c.drawing, settings.ratio), peer_name(c.kind), c.n);
    if (!built || built->value <= 120) return std::nullopt;
    char buf[120];
    std::snprintf(buf, sizeof buf, "skipped: its build took %.0f s, past two minutes",
                  built->value);
    return std::string(buf);
}

void Run::report_part(const char* part, Samples& samples) {
    const ScenarioRow& row = scenario_row(part);
    Result r = result_;
    r.scenario = scenario_name(row, case_.drawing, settings().ratio);
    r.set(samples.summary());
    session_.results.record(r);
    state_.counters[row.figure_counter] = r.median_us;
    state_.counters[row.p99_counter] = r.p99_us;
}

std::string Run::part_figures(const char* part, Samples& samples) {
    const ScenarioRow& row = scenario_row(part);
    char out[96];
    std::snprintf(out, sizeof out, " %s=%.3f %s=%.3f", row.figure_counter, samples.quantile(0.5),
                  row.p99_counter, samples.quantile(0.99));
    return out;
}

}  // namespace bench
