/*
 * Checks how a font text is split into a family, a size that falls back to 12, and style flags.
 */
#include "canvas/font.h"

#include <gtest/gtest.h>

namespace canvas {
namespace {

TEST(Font, FamilySizeAndStyles) {
    EXPECT_EQ(parse_font("Arial 16 italic"), (Font{"Arial", 16, false, true, false, false}));
    EXPECT_EQ(parse_font("{Liberation Sans} 9 bold underline"),
              (Font{"Liberation Sans", 9, true, false, true, false}));
    // The family may hold spaces without braces, as the number ends it.
    EXPECT_EQ(parse_font("Times New Roman 20"), (Font{"Times New Roman", 20}));
    EXPECT_EQ(parse_font("Arial"), (Font{"Arial", 12}));
    EXPECT_EQ(parse_font(""), (Font{"", 12}));
}

}  // namespace
}  // namespace canvas
