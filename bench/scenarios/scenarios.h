#pragma once

#include "bench/harness/settings.h"

namespace bench {

// Registers every scenario with Google Benchmark, size by size and implementation by
// implementation, in an order that lets one drawing serve all scenarios of a pair.
void register_scenarios(const Settings& settings);

// Compares every implementation with Pintavo on the hand-made drawing of edge_cases().
void check_edge_cases();

// Frees the drawing that the last scenarios shared. Its widgets must go before the
// application object, which a run filtered to a few scenarios would otherwise outlive.
void release_drawing();

}  // namespace bench
