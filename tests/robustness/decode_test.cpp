#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "robustness/storm.h"

namespace {

using Kind = storm::Step::Kind;

struct Expected {
    Kind kind;
    gestures::Button button;
    gestures::Point at;
    int command;
    std::optional<std::string> colour;
};

// One fixed byte string and the steps it stands for, byte by byte: numbers low byte first,
// a colour red first, so that a corpus found by one compiler's fuzzer replays as the same
// steps under another. A step cut short reads its missing bytes as zero.
TEST(StepDecoder, AFixedByteStringGivesTheseSteps) {
    const std::vector<std::uint8_t> input = {
        5,   1,  0,   0x34, 0x12, 0x02, 0x01,              // move to (4660 % 900 - 50, 258 - 50)
        150, 2,  230, 0x10, 0x20, 0x30, 0x01, 0x00, 0x00,  // right button, far off
        200, 8,  0,   0,    0,    0,    0,                 // middle double click at (-50, -50)
        208, 0,  100, 0x12, 0x34, 0x56,                    // "Couleurs", answered #123456
        209, 10, 40,                                       // "Effacer"
        209, 22, 41,  200,                                 // "Effacer" made "Couleurs", cancelled
        255, 13,                                           // "Rectangle"
        7,   1,  0,   0x34,                                // a move cut short
    };
    const std::vector<Expected> steps = {
        {Kind::move, gestures::left, {110, 208}, 0, {}},
        {Kind::button, gestures::right, {153935, -999999}, 0, {}},
        {Kind::double_click, gestures::middle, {-50, -50}, 0, {}},
        {Kind::command, gestures::left, {0, 0}, 0, "#123456"},
        {Kind::command, gestures::left, {0, 0}, 10, {}},
        {Kind::command, gestures::left, {0, 0}, 0, {}},
        {Kind::command, gestures::left, {0, 0}, 1, {}},
        {Kind::move, gestures::left, {2, -50}, 0, {}},
    };
    std::span<const std::uint8_t> bytes(input);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_FALSE(bytes.empty()) << "the input ran out before step " << i;
        const storm::Step s = storm::decode(bytes);
        const Expected& e = steps[i];
        EXPECT_EQ(s.kind, e.kind) << "step " << i;
        EXPECT_EQ(s.button, e.button) << "step " << i;
        EXPECT_EQ(s.at.x, e.at.x) << "step " << i;
        EXPECT_EQ(s.at.y, e.at.y) << "step " << i;
        EXPECT_EQ(s.command, e.command) << "step " << i;
        EXPECT_EQ(s.colour, e.colour) << "step " << i;
    }
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
