#include "bench/scenarios/scenarios.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/peers/agreement.h"

namespace bench {
namespace {

// A benchmark's name: the scenario's, the implementation's and the size, as the plot reads,
// and on a scaled screen its ratio after them, as in "press_crisscross/pintavo/10000/x2", so
// that a filter that picks a scenario picks it on every screen.
std::string benchmark_name(const ScenarioRow& row, Drawing d, const std::string& peer,
                           std::size_t n, double ratio) {
    const std::string at = ratio_suffix(ratio);
    return scenario_name(row, d) + "/" + peer + "/" + std::to_string(n) +
           (at.empty() ? "" : "/" + at.substr(1));
}

}  // namespace

std::vector<Planned> plan(const Settings& s) {
    std::vector<Planned> out;
    const bool gestures_only = !s.results_out.empty();
    const std::span<const ScenarioRow> table = scenario_table();
    auto add = [&](const ScenarioRow& row, const Case& c, const std::string& peer) {
        out.push_back(
            {benchmark_name(row, c.drawing, peer, c.n, s.ratio), &row, c, row.iterations.at(c.n)});
    };
    if (!gestures_only) {
        for (const ScenarioRow& row : table) {
            if (row.body && row.drawings == Drawings::none) add(row, {}, row.peer);
        }
    }
    // The implementations of a drawing in turn, each running every row it takes.
    auto add_drawing = [&](Drawing drawing, std::size_t n) {
        for (const PeerKind kind : kAllPeers) {
            for (const ScenarioRow& row : table) {
                if (!row.body || (gestures_only && !row.on_scaled_screens)) continue;
                for (const PeerKind k : peers_for(row, drawing)) {
                    if (k == kind) add(row, {kind, n, drawing}, peer_name(kind));
                }
            }
        }
    };
    for (const std::size_t n : s.sizes) {
        for (const Drawing drawing : kDenseDrawings)
            add_drawing(drawing, n);
        if (!gestures_only) add_drawing(Drawing::mix, n);
    }
    return out;
}

void register_scenarios(Session& session) {
    for (const Planned& p : plan(session.settings)) {
        auto* b = benchmark::RegisterBenchmark(
            p.name.c_str(), [&session, row = p.row, at = p.at](benchmark::State& state) {
                Run run(state, session, *row, at);
                row->body(run);
            });
        b->UseManualTime()->Unit(benchmark::kMicrosecond);
        if (p.iterations > 0) {
            b->Iterations(p.iterations);
        } else {
            b->MinTime(0.3);
        }
    }
}

void check_edge_cases(Results& results) {
    const EdgeCases cases = edge_cases();
    std::unique_ptr<Peer> pintavo = make_peer(PeerKind::pintavo);
    pintavo->build(cases.items);
    const Answers expected = answer(*pintavo, cases.probes);
    for (const PeerKind kind : kAllPeers) {
        if (kind == PeerKind::pintavo) continue;
        std::unique_ptr<Peer> peer = make_peer(kind);
        peer->build(cases.items);
        results.record_edge_cases(
            peer->name(), disagreements(expected, answer(*peer, cases.probes), cases.probes),
            cases.probes.size());
    }
}

}  // namespace bench
