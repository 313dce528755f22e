#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bench/drawings/item_mix.h"
#include "bench/harness/samples.h"
#include "bench/harness/scenario_table.h"
#include "bench/harness/settings.h"
#include "bench/harness/view_sync.h"
#include "bench/peers/peer.h"
#include "bench/report/report.h"

// What every scenario runs in: the settings of the run, the drawing that scenarios share,
// the skip policy and the timing of events.
namespace bench {

using Clock = std::chrono::steady_clock;

// The run's settings, as main gave them.
Settings& settings();

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

std::size_t heap_bytes();

// The seeded drawing of n items, built once and kept while scenarios ask for the same one.
const std::vector<MixItem>& items_for(Drawing d, std::size_t n);
const std::vector<MixItem>& mix_for(std::size_t n);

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

World& world();
void drop_world();
World& build_world(PeerKind kind, std::size_t n, Drawing drawing = Drawing::mix);
World& world_for(PeerKind kind, std::size_t n, Drawing drawing = Drawing::mix);
bool is_scene(PeerKind kind);

// Why a scenario is not measured for an implementation at this size, if it is not. A
// scene of a million items is built, and measured further only if that build took at most
// two minutes.
std::optional<std::string> skip_reason(Scenario scenario, PeerKind kind, std::size_t n,
                                       Drawing drawing);

// The common frame of a scenario: the skip, the drawing, per-event times, paints that never
// came, the time budget, and what gets reported.
class Run {
  public:
    Run(benchmark::State& state, Scenario scenario, PeerKind kind, std::size_t n,
        Drawing drawing = Drawing::mix)
        : state_(state),
          scenario_(scenario),
          kind_(kind),
          n_(n),
          drawing_(drawing),
          started_(Clock::now()) {
        result_.scenario = scenario_name(scenario, drawing, settings().ratio);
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
            micros(Clock::now() - started_) / 1e6 < settings().budget_seconds)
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
    Drawing drawing() const { return drawing_; }
    void add_sample(double us) { samples_.add(us); }

  private:
    void summarise() {
        result_.set(samples_.summary());
        result_.missed_paints = missed_;
    }
    // The figure plotted: the mean for the queries, which run many times, the median for
    // the rest.
    double headline() const {
        return scenario_ == Scenario::hit || scenario_ == Scenario::overlap ? result_.mean_us
                                                                            : result_.median_us;
    }

    benchmark::State& state_;
    Scenario scenario_;
    PeerKind kind_;
    std::size_t n_;
    Drawing drawing_;
    Clock::time_point started_;
    Samples samples_;
    int missed_ = 0;
    bool stopped_ = false;
    Result result_;
};

}  // namespace bench
