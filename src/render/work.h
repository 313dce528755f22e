#pragma once

#include <cstdint>

namespace render {

// What the paints have cost since a compositor was made, for tests and benchmarks to bound:
// how many times an item was painted, on the base, the screen or a drag layer, and how many
// pixels of the base were composed again.
struct Work {
    std::uint64_t items_painted = 0;
    std::uint64_t pixels_composed = 0;
};

}  // namespace render
