#include "canvas/style_table.h"

#include <gtest/gtest.h>

namespace canvas {
namespace {

// A style keeps its number while any item uses it, and a number given back is handed out
// again, so the table stays as large as the number of styles in use.
TEST(StyleTable, CountsUsesAndReusesNumbers) {
    StyleTable t;
    const Style black{}, blue{.outline = 0xff0000ff}, wide{.width = 7};
    const std::uint32_t a = t.acquire(black);
    EXPECT_EQ(t.acquire(black), a);
    const std::uint32_t b = t.acquire(blue);
    EXPECT_NE(a, b);
    EXPECT_EQ(t[a], black);
    EXPECT_EQ(t[b], blue);

    t.release(a);
    EXPECT_EQ(t.size(), 2u);  // still used once
    EXPECT_EQ(t.acquire(black), a);
    t.release(a);
    t.release(a);
    EXPECT_EQ(t.size(), 1u);
    const std::uint32_t c = t.acquire(wide);
    EXPECT_EQ(c, a);
    EXPECT_EQ(t[c], wide);
    EXPECT_EQ(t[b], blue);
}

}  // namespace
}  // namespace canvas
