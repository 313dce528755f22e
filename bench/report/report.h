#pragma once

#include <cstddef>
#include <ostream>
#include <string>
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

void record(const Result& result);
const Result* find_result(const std::string& scenario, const std::string& peer, std::size_t n);
// Every result recorded so far, written to a file, and those of such a file recorded here: a
// process that measures on a scaled screen hands its results to the one that prints the
// table. False when the file cannot be written or read.
bool save_results(const std::string& path);
bool load_results(const std::string& path);

// The answers of one implementation at one size, compared with Pintavo's when printed.
void record_answers(std::size_t n, const std::string& peer, Answers answers,
                    std::vector<canvas::Point> probes);
// The disagreements on the hand-made drawing at the borders of the drawn-area rules.
void record_edge_cases(const std::string& peer, std::vector<Disagreement> found,
                       std::size_t probes);

struct RunInfo {
    std::string backing_store_format;
    int cpus = 0;
    std::string command;
    double ratio = 1;            // the device pixel ratio of the views of this process
    std::vector<double> scaled;  // the others at which the dense gestures were measured
};
void print_report(std::ostream& out, const RunInfo& info);

}  // namespace bench
