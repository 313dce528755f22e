#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/harness/samples.h"
#include "bench/peers/agreement.h"

// What the scenarios found, gathered in the process so that the run ends with one table of
// all implementations side by side and the ratios between them.
namespace bench {

struct Result {
    std::string scenario;
    std::string peer;
    std::size_t n = 0;
    double mean_us = 0, median_us = 0, p99_us = 0;
    double value = 0;  // for scenarios that measure something other than time
    long events = 0;
    int missed_paints = 0;
    int max_rounds = 0;  // of event processing before the view painted
    std::string note;    // why it was skipped or cut short
    std::string detail;  // what was measured, where the scenario chooses it

    void set(const Summary& s) {
        events = s.events;
        mean_us = s.mean_us;
        median_us = s.median_us;
        p99_us = s.p99_us;
    }
};

using ResultKey = std::tuple<std::size_t, std::string, std::string>;  // n, scenario, peer

// The answers of one implementation at one size, compared with Pintavo's when printed.
struct AnswerSet {
    Answers answers;
    std::vector<canvas::Point> probes;
};
// The disagreements on the hand-made drawing at the borders of the drawn-area rules.
struct EdgeCaseResult {
    std::vector<Disagreement> found;
    std::size_t probes = 0;
};

// Everything the scenarios of one process found.
struct Results {
    std::map<ResultKey, Result> rows;
    std::map<std::pair<std::size_t, std::string>, AnswerSet> answer_sets;
    std::vector<std::pair<std::string, EdgeCaseResult>> edge_cases;

    void record(const Result& result);
    const Result* find(const std::string& scenario, const std::string& peer, std::size_t n) const;
    // Every result recorded so far, written to a file, and those of such a file recorded
    // here: a process that measures on a scaled screen hands its results to the one that
    // prints the table. False when the file cannot be written or read.
    bool save(const std::string& path) const;
    bool load(const std::string& path);
    void record_answers(std::size_t n, const std::string& peer, Answers answers,
                        std::vector<canvas::Point> probes);
    void record_edge_cases(const std::string& peer, std::vector<Disagreement> found,
                           std::size_t probes);
};

struct RunInfo {
    std::string backing_store_format;
    int cpus = 0;
    std::string command;
    double ratio = 1;            // the device pixel ratio of the views of this process
    std::vector<double> scaled;  // the others at which the dense gestures were measured
};
void print_report(std::ostream& out, const RunInfo& info, const Results& results);

}  // namespace bench
