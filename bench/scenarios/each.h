#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench/drawings/item_mix.h"
#include "bench/harness/run.h"

// The scenarios, one function each, that the rows of table.cpp run. Each is given the run
// of one row on one case, which holds the session and the drawing to measure.
namespace bench {

// Building a drawing, and the answers to compare that it gives once built.
void build_scenario(Run& run);
// Queries: the item under the pointer, tagging by the pick square.
void hit_scenario(Run& run);
void overlap_scenario(Run& run);
// Edits with the view brought up to date: raising a share of the items, given in per cent.
template <int percent>
void raise_scenario(Run& run);
void ingest_scenario(Run& run);
void rect_drag_scenario(Run& run);
void group_drag_scenario(Run& run);
void delete_scenario(Run& run);
// Paints: a full repaint, and what Qt alone takes.
void repaint_scenario(Run& run);
void fill_floor(Run& run);
void stroke_floor(Run& run);
// Gestures on the dense drawings.
void gesture_scenario(Run& run);
void freehand_scenario(Run& run);

// Freehand motions on top of the drawing, one segment each, for ingest and freehand.
void add_segments(Run& run, StrokeWalker pen);
// The items that a square around a point holds once it has grown to hold `count` of them.
std::vector<Index> square_group(const std::vector<MixItem>& mix, canvas::Point centre,
                                std::size_t count);

}  // namespace bench
