/*
 * Keeps one drawing at a time built in one peer and hands it out as long as the peer, size and
 * drawing asked for stay the same. A request that differs drops the old world, fetches the seeded
 * items, then builds and times the new one. Items and world live in function-local statics, so
 * references to them stay valid while their contents change with the next different request.
 */
#include "bench/harness/run.h"

#include <malloc.h>

#include <cstdio>

namespace bench {

Settings& settings() {
    static Settings s;
    return s;
}

// Large blocks are mapped outside the arenas, so uordblks alone would miss them.
std::size_t heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

const std::vector<MixItem>& items_for(Drawing d, std::size_t n) {
    static std::pair<Drawing, std::size_t> cached{Drawing::mix, 0};
    static std::vector<MixItem> items;
    if (cached != std::pair{d, n}) {
        items = {};
        items = make_drawing(d, n);
        cached = {d, n};
    }
    return items;
}

const std::vector<MixItem>& mix_for(std::size_t n) {
    return items_for(Drawing::mix, n);
}

World& world() {
    static World w;
    return w;
}

void drop_world() {
    World& w = world();
    // The counter goes first, as its destructor takes its filter off a widget of the peer.
    w.counter.reset();
    w.peer.reset();
    drain_events();
}

World& build_world(PeerKind kind, std::size_t n, Drawing drawing) {
    drop_world();
    World& w = world();
    const std::vector<MixItem>& mix = items_for(drawing, n);
    w.drawing = drawing;
    w.kind = kind;
    w.n = n;
    w.peer = make_peer(kind);
    drain_events();
    // Read once the items exist and events are drained, so that neither counts towards the peer.
    const std::size_t before = heap_bytes();
    const Clock::time_point t0 = Clock::now();
    w.peer->build(mix);
    w.build_seconds = micros(Clock::now() - t0) / 1e6;
    // Taken as doubles because an unsigned difference would wrap if the heap shrank.
    w.bytes_per_item = (double(heap_bytes()) - double(before)) / double(n);
    if (QWidget* view = w.peer->view()) {
        w.counter = std::make_unique<PaintCounter>(w.peer->painted_widget());
        show_view(view, *w.counter);
    }
    return w;
}

World& world_for(PeerKind kind, std::size_t n, Drawing drawing) {
    World& w = world();
    if (w.peer && w.kind == kind && w.n == n && w.drawing == drawing) return w;
    return build_world(kind, n, drawing);
}

bool is_scene(PeerKind kind) {
    return kind == PeerKind::scene_grown || kind == PeerKind::scene_bulk;
}

std::optional<std::string> skip_reason(Scenario scenario, PeerKind kind, std::size_t n,
                                       Drawing drawing) {
    if (!is_scene(kind) || n < 1000000) return std::nullopt;
    using S = Settings::SceneAtMillion;
    if (settings().scene_at_million == S::run) return std::nullopt;
    if (settings().scene_at_million == S::skip) return "skipped on request";
    if (scenario == Scenario::build) return std::nullopt;
    const Result* build =
        find_result(scenario_name(Scenario::build, drawing, settings().ratio), peer_name(kind), n);
    // A build of exactly 120 s does not skip the rest, nor does one with no result recorded yet.
    if (!build || build->value <= 120) return std::nullopt;
    char buf[120];
    std::snprintf(buf, sizeof buf, "skipped: its build took %.0f s, past two minutes",
                  build->value);
    return std::string(buf);
}

}  // namespace bench
