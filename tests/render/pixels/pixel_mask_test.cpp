/*
 * Drives a PixelMask and a std::vector<bool> through the same 2000 random edits and compares them
 * after each one. Every step changes one row by a run or a 64-bit word, then reads back a row
 * drawn separately, so damage to other rows can surface too. The pixel count is compared once,
 * after the last step.
 */
#include "render/pixels/pixel_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace render {
namespace {

// A mask answers as a plain array of flags does, after any series of runs and words added
// and taken away, also across its edges and at bounds that do not start at zero.
TEST(PixelMask, AnswersAsAnArrayOfFlags) {
    const QRect bounds(-37, 5, 150, 9);
    PixelMask mask(bounds);
    std::vector<bool> flags(std::size_t(bounds.width() * bounds.height()), false);
    // Pixels outside the bounds read as unset, and set ignores them, so the mask is held to the
    // same rule.
    auto flag = [&](int x, int y) {
        return bounds.contains(x, y) &&
               flags[std::size_t((y - bounds.top()) * bounds.width() + x - bounds.left())];
    };
    auto set = [&](int x, int y, bool on) {
        if (bounds.contains(x, y))
            flags[std::size_t((y - bounds.top()) * bounds.width() + x - bounds.left())] = on;
    };
    std::mt19937 rng(7);
    auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < 2000; ++step) {
        const int row = number(bounds.top() - 1, bounds.bottom() + 1);
        // Columns run from -107 to 117: a word at -107 ends at -44, wholly left of the bounds,
        // while one at -100 just reaches column -37.
        const int x = number(bounds.left() - 70, bounds.right() + 5);
        const bool on = number(0, 1);
        if (number(0, 1)) {
            // The run is half-open, so a length of 0 must change nothing.
            const int to = x + number(0, 140);
            on ? mask.add(row, x, to) : mask.remove(row, x, to);
            for (int i = x; i < to; ++i)
                set(i, row, on);
        } else {
            const std::uint64_t bits = std::uint64_t(rng()) << 32 | rng();
            on ? mask.add_bits(row, x, bits) : mask.remove_bits(row, x, bits);
            for (int i = 0; i < 64; ++i) {
                // Bit i stands for pixel x + i; clear bits leave their pixels alone, when removing
                // as well.
                if (bits >> i & 1) set(x + i, row, on);
            }
        }
        const int y = number(bounds.top() - 1, bounds.bottom() + 1);
        const int at = number(bounds.left() - 70, bounds.right() + 5);
        std::uint64_t expected = 0;
        for (int i = 0; i < 64; ++i)
            expected |= std::uint64_t(flag(at + i, y)) << i;
        ASSERT_EQ(mask.bits(y, at), expected) << "step " << step;
        // The runs of a row, and the count, from the same flags.
        std::vector<bool> runs(std::size_t(bounds.width()), false);
        // Runs must come already cut to the bounds, since their columns index the vector directly.
        mask.each_run(y, at, at + 90, [&](int x0, int x1) {
            ASSERT_LT(x0, x1);
            for (int i = x0; i < x1; ++i) {
                ASSERT_FALSE(runs[std::size_t(i - bounds.left())]) << "pixel in two runs";
                runs[std::size_t(i - bounds.left())] = true;
            }
        });
        for (int i = bounds.left(); i <= bounds.right(); ++i) {
            ASSERT_EQ(runs[std::size_t(i - bounds.left())], i >= at && i < at + 90 && flag(i, y))
                << "step " << step << " pixel " << i;
        }
    }
    std::int64_t count = 0;
    for (const bool f : flags)
        count += f;
    EXPECT_EQ(mask.count(), count);
    // Keeps the comparison above from passing on an empty mask.
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace render
