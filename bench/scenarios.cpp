#include "bench/scenarios.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>

#include "bench/agreement.h"
#include "bench/item_mix.h"
#include "bench/peer.h"
#include "bench/report.h"
#include "bench/view_sync.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"
#include "render/raster/part_painter.h"
#include "render/raster/surface_paint.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

Settings settings;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

std::size_t heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Per-event times, kept to give the median and the 99th percentile.
class Samples {
  public:
    void add(double us) { us_.push_back(us); }
    std::size_t size() const { return us_.size(); }
    double mean() const {
        double sum = 0;
        for (const double v : us_)
            sum += v;
        return us_.empty() ? 0 : sum / double(us_.size());
    }
    double quantile(double q) {
        if (us_.empty()) return 0;
        std::sort(us_.begin(), us_.end());
        const std::size_t i = std::size_t(std::ceil(q * double(us_.size()))) - (q > 0 ? 1 : 0);
        return us_[std::min(i, us_.size() - 1)];
    }

  private:
    std::vector<double> us_;
};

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

// The drawing that the scenarios of one implementation and one size share, built by the
// first of them and thrown away when another pair needs its own.
struct World {
    Drawing drawing = Drawing::mix;
    PeerKind kind = PeerKind::pintavo;
    std::size_t n = 0;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<PaintCounter> counter;
    double build_seconds = 0;
    double bytes_per_item = 0;
};

World& world() {
    static World w;
    return w;
}

void drop_world() {
    World& w = world();
    w.counter.reset();
    w.peer.reset();
    drain_events();
}

World& build_world(PeerKind kind, std::size_t n, Drawing drawing = Drawing::mix) {
    drop_world();
    World& w = world();
    const std::vector<MixItem>& mix = items_for(drawing, n);
    w.drawing = drawing;
    w.kind = kind;
    w.n = n;
    w.peer = make_peer(kind);
    drain_events();
    const std::size_t before = heap_bytes();
    const Clock::time_point t0 = Clock::now();
    w.peer->build(mix);
    w.build_seconds = micros(Clock::now() - t0) / 1e6;
    w.bytes_per_item = (double(heap_bytes()) - double(before)) / double(n);
    if (QWidget* view = w.peer->view()) {
        w.counter = std::make_unique<PaintCounter>(w.peer->painted_widget());
        show_view(view, *w.counter);
    }
    return w;
}

World& world_for(PeerKind kind, std::size_t n, Drawing drawing = Drawing::mix) {
    World& w = world();
    if (w.peer && w.kind == kind && w.n == n && w.drawing == drawing) return w;
    return build_world(kind, n, drawing);
}

bool is_scene(PeerKind kind) {
    return kind == PeerKind::scene_grown || kind == PeerKind::scene_bulk;
}

// Why a scenario is not measured for an implementation at this size, if it is not. A
// scene of a million items is built, and measured further only if that build took at most
// two minutes.
std::optional<std::string> skip_reason(const std::string& scenario, PeerKind kind, std::size_t n,
                                       Drawing drawing) {
    if (!is_scene(kind) || n < 1000000) return std::nullopt;
    using S = Settings::SceneAtMillion;
    if (settings.scene_at_million == S::run) return std::nullopt;
    if (settings.scene_at_million == S::skip) return "skipped on request";
    const std::string build_name = "build" + drawing_suffix(drawing);
    if (scenario == build_name) return std::nullopt;
    const Result* build = find_result(build_name, peer_name(kind), n);
    if (!build || build->value <= 120) return std::nullopt;
    char buf[120];
    std::snprintf(buf, sizeof buf, "skipped: its build took %.0f s, past two minutes",
                  build->value);
    return std::string(buf);
}

// The common frame of a scenario: the skip, the drawing, per-event times, paints that never
// came, the time budget, and what gets reported.
class Run {
  public:
    Run(benchmark::State& state, std::string scenario, PeerKind kind, std::size_t n,
        Drawing drawing = Drawing::mix)
        : state_(state),
          scenario_(std::move(scenario)),
          kind_(kind),
          n_(n),
          drawing_(drawing),
          started_(Clock::now()) {
        result_.scenario = scenario_;
        result_.peer = peer_name(kind);
        result_.n = n;
        if (const auto why = skip_reason(scenario_, kind, n, drawing)) {
            result_.note = *why;
            state.SkipWithError(why->c_str());
            record(result_);
        }
    }

    bool skipped() const { return !result_.note.empty(); }
    World& world() { return world_for(kind_, n_, drawing_); }

    // Times one event; with a view, until the view has painted what changed. The time goes
    // to the scenario's own samples unless others are given.
    template <typename Op>
    void event(Op&& op, bool with_view = true, Samples* into = nullptr,
               bool may_not_paint = false) {
        World& w = world();
        const int before = w.counter ? w.counter->count() : 0;
        const Clock::time_point t0 = Clock::now();
        op(*w.peer);
        if (with_view && w.counter) {
            const int rounds = wait_for_paint(*w.counter, before);
            missed_ += rounds == 0 && !may_not_paint;
            result_.max_rounds = std::max(result_.max_rounds, rounds);
        }
        const double us = micros(Clock::now() - t0);
        if (into) {
            into->add(us);
            return;
        }
        state_.SetIterationTime(us / 1e6);
        samples_.add(us);
    }

    // Whether the run has spent its budget; it then stops early and says so. Google
    // Benchmark reports such a run as an error without counters, so the message carries the
    // figures of the events measured, and any that `more` gives of the scenario's own parts.
    bool over_budget(const std::function<std::string()>& more = {}) {
        if (samples_.size() < 3 || std::int64_t(samples_.size()) >= state_.max_iterations ||
            micros(Clock::now() - started_) / 1e6 < settings.budget_seconds)
            return false;
        summarise();
        char figures[160];
        std::snprintf(figures, sizeof figures, " (median_us=%.3f p99_us=%.3f us_per_op=%.3f",
                      result_.median_us, result_.p99_us, headline());
        result_.note = "stopped after " + std::to_string(samples_.size()) + " of " +
                       std::to_string(state_.max_iterations) + " events, over its time budget";
        state_.SkipWithError((result_.note + figures + (more ? more() : "") + ")").c_str());
        stopped_ = true;
        return true;
    }

    void finish(double value = 0) {
        summarise();
        result_.value = value;
        if (!stopped_) {
            state_.counters["median_us"] = result_.median_us;
            state_.counters["p99_us"] = result_.p99_us;
            state_.counters["us_per_op"] = headline();
            if (missed_) state_.counters["missed_paints"] = missed_;
            if (result_.max_rounds) state_.counters["max_rounds"] = result_.max_rounds;
        }
        record(result_);
    }

    Result& result() { return result_; }
    void add_sample(double us) { samples_.add(us); }

  private:
    void summarise() {
        result_.events = long(samples_.size());
        result_.mean_us = samples_.mean();
        result_.median_us = samples_.quantile(0.5);
        result_.p99_us = samples_.quantile(0.99);
        result_.missed_paints = missed_;
    }
    // The figure plotted: the mean for the queries, which run many times, the median for
    // the rest.
    double headline() const {
        return scenario_ == "hit" || scenario_ == "overlap" ? result_.mean_us : result_.median_us;
    }

    benchmark::State& state_;
    std::string scenario_;
    PeerKind kind_;
    std::size_t n_;
    Drawing drawing_;
    Clock::time_point started_;
    Samples samples_;
    int missed_ = 0;
    bool stopped_ = false;
    Result result_;
};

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

void build_scenario(benchmark::State& state, PeerKind kind, std::size_t n,
                    Drawing drawing = Drawing::mix) {
    Run run(state, "build" + drawing_suffix(drawing), kind, n, drawing);
    if (run.skipped()) return;
    for (auto _ : state) {
        World& w = build_world(kind, n, drawing);
        state.SetIterationTime(w.build_seconds);
    }
    World& w = run.world();
    run.add_sample(w.build_seconds * 1e6);
    run.finish(w.build_seconds);
    state.counters["build_s"] = w.build_seconds;
    state.counters["bytes_per_item"] = w.bytes_per_item;
    if (drawing != Drawing::mix) return;
    Result bytes = run.result();
    bytes.scenario = "bytes";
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
    Run run(state, "hit", kind, n);
    if (run.skipped()) return;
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
    Run run(state, "overlap", kind, n);
    if (run.skipped()) return;
    const std::vector<canvas::Point> points = probe_points({}, 4096, 13);
    std::size_t i = 0;
    for (auto _ : state) {
        const canvas::Point p = points[i++ % points.size()];
        run.event([&](Peer& peer) { peer.tag_overlapping(pick_square(p)); }, false);
        run.world().peer->untag();
        if (run.over_budget()) break;
    }
    run.finish();
}

void raise_scenario(benchmark::State& state, PeerKind kind, std::size_t n, int percent) {
    Run run(state, "raise_" + std::to_string(percent), kind, n);
    if (run.skipped()) return;
    Peer& peer = *run.world().peer;
    peer.untag();
    peer.tag_all(square_group(mix_for(n), {960, 540}, n * std::size_t(percent) / 100));
    drain_events();
    for (auto _ : state) {
        run.event([](Peer& p) { p.raise_tagged(); });
        if (run.over_budget()) break;
    }
    peer.untag();
    run.finish();
}

void repaint_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, "repaint", kind, n);
    if (run.skipped()) return;
    QImage image(kAreaWidth, kAreaHeight, settings.image_format);
    for (auto _ : state) {
        run.event([&](Peer& peer) { peer.render(image); }, false);
        if (run.over_budget()) break;
    }
    run.finish();
}

void fill_floor(benchmark::State& state) {
    Result r;
    r.scenario = "fill";
    r.peer = "qimage";
    QImage image(kAreaWidth, kAreaHeight, settings.image_format);
    Samples samples;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        image.fill(Qt::white);
        benchmark::ClobberMemory();
        const double us = micros(Clock::now() - t0);
        state.SetIterationTime(us / 1e6);
        samples.add(us);
    }
    r.events = long(samples.size());
    r.mean_us = samples.mean();
    r.median_us = samples.quantile(0.5);
    r.p99_us = samples.quantile(0.99);
    state.counters["median_us"] = r.median_us;
    state.counters["us_per_op"] = r.median_us;
    record(r);
}

// What Qt takes to paint one item where a press on the dense criss-cross repaints: its
// strokes that reach into a square of 128 pixels, the size of what such a press repaints,
// painted antialiased on an image of that square, on one thread, as the view paints them. A
// repaint that must paint k items takes at least k times this.
void stroke_floor(benchmark::State& state) {
    Result r;
    r.scenario = "stroke";
    r.peer = "qpainter";
    constexpr int kSide = 128;
    const QRect square(kPileMiddle.x - kSide / 2, kPileMiddle.y - kSide / 2, kSide, kSide);
    canvas::Surface surface;
    const canvas::ItemId first = surface.next_id();
    for (const MixItem& item : make_criss_cross(10000)) {
        const canvas::Point pts[] = {item.a, item.b};
        surface.create_line(pts, {.outline = colour_text(item.outline), .width = item.width});
    }
    std::vector<canvas::ItemId> ids(surface.size());
    std::iota(ids.begin(), ids.end(), first);
    std::vector<canvas::ItemRef> strokes;
    // A stroke paints into the square where its drawn area comes within the paint's slack.
    const canvas::Box near_square = render::canvas_box(square).widened(render::kPaintSlack);
    for (const canvas::ItemRef& item : render::item_refs(surface, ids)) {
        if (canvas::overlaps(item.shape(), near_square)) strokes.push_back(item);
    }
    QImage image(square.size(), settings.image_format);
    image.fill(Qt::white);
    const QRectF clip = render::clip_area(QRect(0, 0, kAreaWidth, kAreaHeight));
    Samples samples;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        {
            render::PartPainter part(image, image.rect());
            QPainter& p = part.canvas();
            p.translate(-square.topLeft());
            for (const canvas::ItemRef& item : strokes)
                render::paint_item(p, item, clip);
        }
        const double us = micros(Clock::now() - t0);
        state.SetIterationTime(us / 1e6);
        samples.add(us / double(std::max<std::size_t>(strokes.size(), 1)));
    }
    r.events = long(samples.size());
    r.mean_us = samples.mean();
    r.median_us = samples.quantile(0.5);
    r.p99_us = samples.quantile(0.99);
    r.detail = std::to_string(strokes.size()) + " strokes a round";
    state.counters["median_us"] = r.median_us;
    state.counters["us_per_op"] = r.median_us;
    record(r);
}

// Freehand motions on top of the drawing, each adding one segment that the pen gives, with
// the view brought up to date. The drawing is built and its paints are done before the first
// motion is timed.
void add_segments(benchmark::State& state, Run& run, StrokeWalker pen) {
    if (run.skipped()) return;
    run.world();
    drain_events();
    for (auto _ : state) {
        const MixItem segment = pen.next_segment();
        run.event([&](Peer& peer) { peer.add(segment); });
        if (run.over_budget()) break;
    }
    run.finish();
}

void ingest_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, "ingest", kind, n);
    add_segments(state, run, StrokeWalker(99));
}

void rect_drag_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, "rect_drag", kind, n);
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
    for (auto _ : state) {
        const canvas::Point pointer{anchor.x + 150 + int(std::lround(120 * std::sin(i / 9.0))),
                                    anchor.y + 100 + int(std::lround(80 * std::cos(i / 13.0)))};
        ++i;
        run.event([&](Peer& peer) { peer.reshape_last(anchor, pointer); });
        if (run.over_budget()) break;
    }
    run.finish();
}

void group_drag_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, "group_drag", kind, n);
    if (run.skipped()) return;
    Peer& peer = *run.world().peer;
    // The press: the group is picked and raised before the motions start.
    peer.untag();
    const std::vector<Index> group =
        square_group(mix_for(n), {640, 360}, std::min<std::size_t>(1000, n));
    peer.tag_all(group);
    peer.raise_tagged();
    const auto shapes = std::count_if(group.begin(), group.end(), [&](Index i) {
        return mix_for(n)[i].kind != canvas::Kind::line;
    });
    run.result().detail = "group of " + std::to_string(group.size()) + " items, " +
                          std::to_string(shapes) + " of them rectangles, ellipses or texts";
    drain_events();
    int i = 0;
    for (auto _ : state) {
        // Out and back along a diagonal, so that the group ends where it started.
        const int sign = (i++ % 50) < 25 ? 1 : -1;
        run.event([&](Peer& p) { p.move_tagged(3 * sign, 2 * sign); });
        if (run.over_budget()) break;
    }
    peer.untag();
    run.finish();
}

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
std::string part_figures(const std::string& part, Samples& samples) {
    char out[96];
    std::snprintf(out, sizeof out, " %s_median_us=%.3f %s_p99_us=%.3f", part.c_str(),
                  samples.quantile(0.5), part.c_str(), samples.quantile(0.99));
    return out;
}

// Per-event times of one part of a gesture, reported as a row of its own.
void report_part(benchmark::State& state, Run& run, const std::string& part, Samples& samples) {
    Result r = run.result();
    r.scenario = part + run.result().scenario.substr(run.result().scenario.find('_'));
    r.events = long(samples.size());
    r.mean_us = samples.mean();
    r.median_us = samples.quantile(0.5);
    r.p99_us = samples.quantile(0.99);
    record(r);
    state.counters[part + "_median_us"] = r.median_us;
    state.counters[part + "_p99_us"] = r.p99_us;
}

// A right-button gesture on a dense drawing, as a user makes it: the press picks, tags and
// raises what lies under the pointer and the view shows it; ten motions drag the group out
// and back; the release drops it and the view draws it exactly where it rests, which a
// small group, drawn exactly all along, needs no paint for.
void gesture_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n) {
    Run run(state, "press" + drawing_suffix(drawing), kind, n, drawing);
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
        if (run.over_budget(
                [&] { return part_figures("drag", drags) + part_figures("release", releases); }))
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
    report_part(state, run, "drag", drags);
    report_part(state, run, "release", releases);
    run.finish();
}

// A freehand line drawn over a dense drawing: a left press, then a motion at a time, each
// adding a segment on top of the pile.
void freehand_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n) {
    Run run(state, "freehand" + drawing_suffix(drawing), kind, n, drawing);
    add_segments(state, run, StrokeWalker(5, {.shortest = 3, .longest = 6, .lifts = false}));
}

void delete_scenario(benchmark::State& state, PeerKind kind, std::size_t n) {
    Run run(state, "delete", kind, n);
    if (run.skipped()) return;
    for (auto _ : state) {
        // Every run but the first deletes a drawing built afresh for it, outside the timing.
        if (run.world().peer->size() == 0) build_world(kind, n);
        run.event([](Peer& peer) { peer.delete_all(); });
    }
    run.finish();
    drop_world();
}

template <typename F>
void add(const std::string& name, F f, benchmark::IterationCount iterations) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), f);
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (iterations > 0) {
        b->Iterations(iterations);
    } else {
        b->MinTime(0.3);
    }
}

}  // namespace

void register_scenarios(const Settings& s) {
    settings = s;
    add("fill/qimage/0", fill_floor, 0);
    add("stroke/qpainter/0", stroke_floor, 0);
    for (const std::size_t n : settings.sizes) {
        // The dense drawings, first for each size, against the grown scene and the scan.
        const bool million = n >= 1000000;
        for (const Drawing drawing : kDenseDrawings) {
            for (const PeerKind kind : {PeerKind::pintavo, PeerKind::scene_grown, PeerKind::scan}) {
                const std::string tail =
                    drawing_suffix(drawing) + "/" + peer_name(kind) + "/" + std::to_string(n);
                add(
                    "build" + tail,
                    [=](benchmark::State& st) { build_scenario(st, kind, n, drawing); }, 1);
                add(
                    "press" + tail,
                    [=](benchmark::State& st) { gesture_scenario(st, drawing, kind, n); },
                    million ? 20 : 40);
                if (kind == PeerKind::scan) continue;
                add(
                    "freehand" + tail,
                    [=](benchmark::State& st) { freehand_scenario(st, drawing, kind, n); }, 300);
            }
        }
        const bool huge = n >= 1000000, big = n >= 100000;
        for (const PeerKind kind : kAllPeers) {
            const std::string tail = "/" + peer_name(kind) + "/" + std::to_string(n);
            const bool has_view = kind != PeerKind::scan;
            add(
                "build" + tail, [=](benchmark::State& st) { build_scenario(st, kind, n); }, 1);
            add(
                "hit" + tail, [=](benchmark::State& st) { hit_scenario(st, kind, n); }, 0);
            add(
                "overlap" + tail, [=](benchmark::State& st) { overlap_scenario(st, kind, n); }, 0);
            for (const int percent : {1, 10, 50}) {
                add(
                    "raise_" + std::to_string(percent) + tail,
                    [=](benchmark::State& st) { raise_scenario(st, kind, n, percent); },
                    huge  ? 3
                    : big ? 5
                          : 20);
            }
            if (has_view) {
                add(
                    "repaint" + tail, [=](benchmark::State& st) { repaint_scenario(st, kind, n); },
                    huge  ? 2
                    : big ? 5
                          : 20);
                add(
                    "ingest" + tail, [=](benchmark::State& st) { ingest_scenario(st, kind, n); },
                    300);
                add(
                    "rect_drag" + tail,
                    [=](benchmark::State& st) { rect_drag_scenario(st, kind, n); }, 300);
                add(
                    "group_drag" + tail,
                    [=](benchmark::State& st) { group_drag_scenario(st, kind, n); }, 100);
            }
            add(
                "delete" + tail, [=](benchmark::State& st) { delete_scenario(st, kind, n); },
                big ? 1 : 5);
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
