/*
 * Plays random steps from a seeded generator on one driver, whose drawing carries over from step
 * to step, and stops at the first check that returns a message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "robustness/storm.h"

namespace {

// The number of steps and the seed may be given for a longer storm or a replay; a failure
// prints both.
long setting(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v ? std::atol(v) : fallback;
}

TEST(Storm, InvariantsHoldUnderRandomGestures) {
    const long steps = setting("PINTAVO_STORM_STEPS", 100000);
    const long seed = setting("PINTAVO_STORM_SEED", 20261216);
    std::mt19937 rng{static_cast<unsigned>(seed)};
    std::vector<std::uint8_t> bytes(64);
    storm::Driver driver;
    std::size_t most = 0;
    for (long step = 0; step < steps; ++step) {
        for (auto& b : bytes)
            b = std::uint8_t(rng());
        // A step uses at most nine of the 64 bytes, three and then two far coordinates of three
        // each, so none is cut short.
        std::span<const std::uint8_t> in(bytes);
        const storm::Step s = storm::decode(in);
        driver.play(s);
        const gestures::Point probe{int(rng() % 900) - 50, int(rng() % 700) - 50};
        // A command step leaves its position at (0, 0), so the random probe stands in for it.
        std::string broken = driver.check(s.kind == storm::Step::Kind::command ? probe : s.at);
        if (broken.empty()) broken = driver.check(probe);
        // Steps 999, 1999 and so on also compare pixels.
        if (broken.empty() && step % 1000 == 999) broken = driver.check_image();
        ASSERT_TRUE(broken.empty()) << "seed " << seed << ", step " << step << ": " << broken;
        most = std::max(most, driver.items());
    }
    RecordProperty("most_items", int(most));
    std::printf("%ld steps from seed %ld, at most %zu items at once\n", steps, seed, most);
}

}  // namespace
