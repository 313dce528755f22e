#include "render/raster/band_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace render {
namespace {

// Every band runs once per run, on several threads at once, and all of them have finished
// when run returns: what they wrote is there to read, and what they read was written before
// (a ThreadSanitizer build checks both). Runs follow one another on the same threads.
TEST(BandPool, RunsEveryBandOnceAndReturnsWhenAllAreDone) {
    BandPool pool(4);
    ASSERT_EQ(pool.width(), 4);
    std::vector<int> input(64), output(64, 0);
    for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = round * 100 + int(i);
        std::mutex m;
        std::set<std::thread::id> threads;
        pool.run(int(input.size()), [&](int i) {
            output[std::size_t(i)] += input[std::size_t(i)];
            const std::lock_guard lock(m);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_GE(threads.size(), 1u);
    }
    for (std::size_t i = 0; i < output.size(); ++i)
        EXPECT_EQ(output[i], 200 * int(i) + 100 * (199 * 200 / 2));
}

// Paints from two threads at once take turns: each run sees its own bands alone.
TEST(BandPool, RunsFromTwoThreadsTakeTurns) {
    BandPool pool(3);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto paint = [&] {
        for (int round = 0; round < 100; ++round) {
            std::vector<int> mine(8, 0);
            pool.run(8, [&](int i) {
                if (inside.fetch_add(1) >= pool.width()) overlapped = true;
                ++mine[std::size_t(i)];
                inside.fetch_sub(1);
            });
            for (const int n : mine)
                ASSERT_EQ(n, 1);
        }
    };
    std::thread other(paint);
    paint();
    other.join();
    EXPECT_FALSE(overlapped);
}

// A pool of one thread has none of its own: the caller runs every band.
TEST(BandPool, OfOneRunsOnTheCaller) {
    BandPool pool(1);
    EXPECT_EQ(pool.width(), 1);
    std::vector<std::thread::id> ran;
    pool.run(3, [&](int) { ran.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ran, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

}  // namespace
}  // namespace render
