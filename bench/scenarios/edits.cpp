#include "bench/scenarios/each.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "render/qt_conversions/fonts.h"

namespace bench {
namespace {

// A drawn area as the canvas geometry sees it, for choosing groups from the drawing alone.
struct MixShapes {
    std::vector<canvas::Point> points;  // two per item
    std::vector<canvas::TextExtents> texts;
    canvas::Shape shape(const std::vector<MixItem>& mix, std::size_t i) const {
        const MixItem& s = mix[i];
        return canvas::item_shape(s.kind, {&points[2 * i], s.kind == canvas::Kind::text ? 1u : 2u},
                                  s.width, s.fill != canvas::kNoColour, texts[i]);
    }
};

}  // namespace

// The items that a square around a point holds once it has grown to hold `count` of them:
// what a user's pick of that many items looks like.
std::vector<Index> square_group(const std::vector<MixItem>& mix, canvas::Point centre,
                                std::size_t count) {
    MixShapes m;
    m.points.resize(2 * mix.size());
    m.texts.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const MixItem& s = mix[i];
        std::tie(m.points[2 * i], m.points[2 * i + 1]) = canvas::ordered_corners(s.a, s.b);
        if (s.kind == canvas::Kind::line) {
            m.points[2 * i] = s.a;
            m.points[2 * i + 1] = s.b;
        } else if (s.kind == canvas::Kind::text) {
            m.points[2 * i] = s.a;
            m.texts[i] = render::measure_text(s.text, kTextFont);
        }
    }
    auto members = [&](double half) {
        const canvas::Box box{centre.x - half, centre.y - half, centre.x + half, centre.y + half};
        std::vector<Index> in;
        for (std::size_t i = 0; i < mix.size(); ++i) {
            if (canvas::overlaps(m.shape(mix, i), box)) in.push_back(Index(i));
        }
        return in;
    };
    double lo = 0.5, hi = 4000;
    while (hi - lo > 0.5) {
        const double mid = (lo + hi) / 2;
        (members(mid).size() >= count ? hi : lo) = mid;
    }
    return members(hi);
}

template <int percent>
void raise_scenario(Run& run) {
    if (run.skipped()) return;
    Peer& peer = *run.world().peer;
    peer.untag();
    peer.tag_all(square_group(run.items(), {960, 540}, run.at().n * std::size_t(percent) / 100));
    drain_events();
    for (auto _ : run.state()) {
        run.event([](Peer& p) { p.raise_tagged(); });
        if (run.over_budget()) break;
    }
    peer.untag();
    run.finish();
}
template void raise_scenario<1>(Run& run);
template void raise_scenario<10>(Run& run);
template void raise_scenario<50>(Run& run);

// Freehand motions on top of the drawing, each adding one segment that the pen gives, with
// the view brought up to date. The drawing is built and its paints are done before the first
// motion is timed.
void add_segments(Run& run, StrokeWalker pen) {
    if (run.skipped()) return;
    run.world();
    drain_events();
    for (auto _ : run.state()) {
        const MixItem segment = pen.next_segment();
        run.event([&](Peer& peer) { peer.add(segment); });
        if (run.over_budget()) break;
    }
    run.finish();
}

void ingest_scenario(Run& run) {
    add_segments(run, StrokeWalker(99));
}

void rect_drag_scenario(Run& run) {
    if (run.skipped()) return;
    // The press makes the small start rectangle, as the rectangle tool does.
    const canvas::Point anchor{700, 400};
    MixItem start;
    start.kind = canvas::Kind::rectangle;
    start.a = {anchor.x - 1, anchor.y - 1};
    start.b = {anchor.x + 10, anchor.y + 10};
    start.outline = canvas::rgb(0, 0, 255);
    run.world().peer->add(start);
    drain_events();
    int i = 0;
    for (auto _ : run.state()) {
        const canvas::Point pointer{anchor.x + 150 + int(std::lround(120 * std::sin(i / 9.0))),
                                    anchor.y + 100 + int(std::lround(80 * std::cos(i / 13.0)))};
        ++i;
        run.event([&](Peer& peer) { peer.reshape_last(anchor, pointer); });
        if (run.over_budget()) break;
    }
    run.finish();
}

void group_drag_scenario(Run& run) {
    if (run.skipped()) return;
    Peer& peer = *run.world().peer;
    // The press: the group is picked and raised before the motions start.
    peer.untag();
    const std::vector<Index> group =
        square_group(run.items(), {640, 360}, std::min<std::size_t>(1000, run.at().n));
    peer.tag_all(group);
    peer.raise_tagged();
    const auto shapes = std::count_if(group.begin(), group.end(), [&](Index i) {
        return run.items()[i].kind != canvas::Kind::line;
    });
    run.result().detail = "group of " + std::to_string(group.size()) + " items, " +
                          std::to_string(shapes) + " of them rectangles, ellipses or texts";
    drain_events();
    int i = 0;
    for (auto _ : run.state()) {
        // Out and back along a diagonal, so that the group ends where it started.
        const int sign = (i++ % 50) < 25 ? 1 : -1;
        run.event([&](Peer& p) { p.move_tagged(3 * sign, 2 * sign); });
        if (run.over_budget()) break;
    }
    peer.untag();
    run.finish();
}

void delete_scenario(Run& run) {
    if (run.skipped()) return;
    for (auto _ : run.state()) {
        // Every run but the first deletes a drawing built afresh for it, outside the timing.
        if (run.world().peer->size() == 0) run.session().build_world(run.at());
        run.event([](Peer& peer) { peer.delete_all(); });
    }
    run.finish();
    run.session().drop_world();
}

}  // namespace bench
