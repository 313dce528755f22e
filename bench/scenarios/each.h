#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "bench/drawings/item_mix.h"
#include "bench/harness/run.h"

// The scenarios, one function each, that registration.cpp registers.
namespace bench {

// Building a drawing, and the answers to compare that it gives once built.
void build_scenario(benchmark::State& state, PeerKind kind, std::size_t n,
                    Drawing drawing = Drawing::mix);
// Queries: the item under the pointer, tagging by the pick square.
void hit_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
void overlap_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
// Edits with the view brought up to date.
void raise_scenario(benchmark::State& state, PeerKind kind, std::size_t n, int percent);
void ingest_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
void rect_drag_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
void group_drag_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
void delete_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
// Paints: a full repaint, and what Qt alone takes.
void repaint_scenario(benchmark::State& state, PeerKind kind, std::size_t n);
void fill_floor(benchmark::State& state);
void stroke_floor(benchmark::State& state);
// Gestures on the dense drawings.
void gesture_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n);
void freehand_scenario(benchmark::State& state, Drawing drawing, PeerKind kind, std::size_t n);

// Freehand motions on top of the drawing, one segment each, for ingest and freehand.
void add_segments(benchmark::State& state, Run& run, StrokeWalker pen);
// The items that a square around a point holds once it has grown to hold `count` of them.
std::vector<Index> square_group(const std::vector<MixItem>& mix, canvas::Point centre,
                                std::size_t count);

}  // namespace bench
