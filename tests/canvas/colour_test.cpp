/*
 * Pins how colour texts are read: X11 names, in spaced or joined spelling, hash texts of six hex
 * digits, and the empty text.
 */
#include "canvas/colour.h"

#include <gtest/gtest.h>

namespace canvas {
namespace {

TEST(Colour, NamesAreX11) {
    EXPECT_EQ(parse_colour("blue"), rgb(0, 0, 255));
    EXPECT_EQ(parse_colour("green"), rgb(0, 255, 0));  // not the web's #008000
    EXPECT_EQ(parse_colour("white"), rgb(255, 255, 255));
    EXPECT_EQ(parse_colour("light green"), rgb(0x90, 0xee, 0x90));
    EXPECT_EQ(parse_colour("LightGreen"), rgb(0x90, 0xee, 0x90));
    EXPECT_EQ(parse_colour("pink"), rgb(0xff, 0xc0, 0xcb));
}

TEST(Colour, HashTextsAndNone) {
    EXPECT_EQ(parse_colour("#12aBef"), rgb(0x12, 0xab, 0xef));
    EXPECT_EQ(parse_colour("#000000"), kBlack);
    EXPECT_EQ(parse_colour(""), kNoColour);
    // Wrong digit counts, a non-hex digit, an unknown name and a bare hash give no value, whereas
    // the empty text gives kNoColour.
    for (const char* bad : {"#12345", "#1234567", "#12345g", "bleu", "#"}) {
        EXPECT_EQ(parse_colour(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace canvas
