#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bench/drawings/item_mix.h"
#include "bench/harness/samples.h"
#include "bench/harness/scenario_table.h"
#include "bench/harness/settings.h"
#include "bench/harness/view_sync.h"
#include "bench/peers/peer.h"
#include "bench/report/report.h"

// What every scenario runs in: the session that holds the run's settings, the drawing that
// scenarios share and what they found; the skip policy and the timing of events.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

std::size_t heap_bytes();

// What one benchmark runs on: an implementation, a drawing and its size.
struct Case {
    PeerKind kind = PeerKind::pintavo;
    std::size_t n = 0;
    Drawing drawing = Drawing::mix;
    bool operator==(const Case&) const = default;
};

// A drawing built in an implementation, with its view shown.
struct World {
    Case built_for;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<PaintCounter> counter;
    double build_seconds = 0;
    double bytes_per_item = 0;
};

// What one process of the benchmark keeps from its start to its report. One drawing is
// built at a time, as those of 10^6 items take much memory. Registration runs the rows of
// one case one after another, and each finds the case's drawing as the row before left it
// (with ingest's segments on it, say, or raised in parts): building a scene of 10^5 items
// afresh for each row would take minutes.
class Session {
  public:
    explicit Session(Settings settings) : settings(std::move(settings)) {}

    const Settings settings;
    Results results;

    // The seeded items of a drawing of n items, kept while scenarios ask for the same one.
    const std::vector<MixItem>& items(Drawing d, std::size_t n);
    // The drawing of the case, built unless it is the one built last.
    World& world_for(const Case& c);
    // The drawing of the case built afresh.
    World& build_world(const Case& c);
    // The drawing built last thrown away. Its widgets must go before the application
    // object, which a run filtered to a few scenarios would otherwise outlive.
    void drop_world();

    // Why a row is not measured for the case, if it is not. A scene of a million items is
    // built, and measured further only if that build took at most two minutes.
    std::optional<std::string> skip_reason(const ScenarioRow& row, const Case& c) const;

  private:
    std::pair<Drawing, std::size_t> items_for_{Drawing::mix, 0};
    std::vector<MixItem> items_;
    World world_;
};

bool is_scene(PeerKind kind);

// The common frame of a scenario: the skip, the drawing, per-event times, paints that never
// came, the time budget, and what gets reported.
class Run {
  public:
    Run(benchmark::State& state, Session& session, const ScenarioRow& row, const Case& c)
        : state_(state), session_(session), row_(row), case_(c), started_(Clock::now()) {
        result_.scenario = scenario_name(row, c.drawing, session.settings.ratio);
        result_.peer = row.peer ? row.peer : peer_name(c.kind);
        result_.n = c.n;
        if (const auto why = session.skip_reason(row, c)) {
            result_.note = *why;
            state.SkipWithError(why->c_str());
            session.results.record(result_);
        }
    }

    bool skipped() const { return !result_.note.empty(); }
    World& world() { return session_.world_for(case_); }
    benchmark::State& state() { return state_; }
    Session& session() { return session_; }
    const Settings& settings() const { return session_.settings; }
    const ScenarioRow& row() const { return row_; }
    const Case& at() const { return case_; }
    // The seeded items of the case's drawing.
    const std::vector<MixItem>& items() { return session_.items(case_.drawing, case_.n); }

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
        session_.results.record(result_);
    }

    // Per-event times of a part of this row's run, recorded as a row of its own, with the
    // part's figures among this run's counters.
    void report_part(const char* part, Samples& samples);
    // The figures of a part, in the form a message of a run cut short carries them.
    static std::string part_figures(const char* part, Samples& samples);

    Result& result() { return result_; }
    void add_sample(double us) { samples_.add(us); }

  private:
    void summarise() {
        result_.set(samples_.summary());
        result_.missed_paints = missed_;
    }
    // The figure plotted, as the row says.
    double headline() const {
        return row_.headline == Pick::mean ? result_.mean_us : result_.median_us;
    }

    benchmark::State& state_;
    Session& session_;
    const ScenarioRow& row_;
    Case case_;
    Clock::time_point started_;
    Samples samples_;
    int missed_ = 0;
    bool stopped_ = false;
    Result result_;
};

}  // namespace bench
