#pragma once

#include <string>
#include <vector>

#include "bench/harness/run.h"

namespace bench {

// One benchmark to register: a row of the table on one case, under the name that Google
// Benchmark shows and the results carry.
struct Planned {
    std::string name;
    const ScenarioRow* row = nullptr;
    Case at;
    long iterations = 0;  // 0: for Google Benchmark's minimum time
};

// Every benchmark that the settings ask for, in the order they run: the rows of the table
// that run on their own, size by size, drawing by drawing and implementation by
// implementation. A process that measures a scaled screen for another plans only the dense
// drawings' rows that are measured on scaled screens.
std::vector<Planned> plan(const Settings& settings);

// Registers the plan of the session's settings with Google Benchmark; each benchmark runs
// its row in the session, which must outlive the run.
void register_scenarios(Session& session);

// Compares every implementation with Pintavo on the hand-made drawing of edge_cases().
void check_edge_cases(Results& results);

}  // namespace bench
