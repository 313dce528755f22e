#include "export/capture_box.h"

#include <gtest/gtest.h>

#include "test_support/case_name.h"

namespace {

struct BoxCase {
    const char* what;
    window_placement dimension;
    box expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.what;
}

class CaptureBox : public ::testing::TestWithParam<BoxCase> {};

// The picture is W - 16 by H - 55 wherever the frame stands: the offsets move the left and
// top edges only.
TEST_P(CaptureBox, FollowsTheFrameAndKeepsItsSize) {
    const BoxCase& c = GetParam();
    const box b = capture_box(c.dimension);
    EXPECT_EQ(b, c.expected);
    EXPECT_EQ(b.width(), c.dimension.largeur - 16);
    EXPECT_EQ(b.height(), c.dimension.hauteur - 55);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CaptureBox,
    ::testing::Values(
        BoxCase{"frame at 100 50", {100, 50, 800, 600}, {115, 105, 899, 650}},
        BoxCase{"frame above and left of the display", {-8, -8, 800, 600}, {7, 47, 791, 592}},
        BoxCase{"frame at the display's corner", {0, 0, 1280, 1024}, {15, 55, 1279, 1024}},
        BoxCase{"moved right and down", {300, 200, 1280, 1024}, {315, 255, 1579, 1224}},
        BoxCase{"far off to the left", {-2000, 40, 800, 600}, {-1985, 95, -1201, 640}}),
    CaseName());

}  // namespace
