/*
 * Checks that a font text splits into family, size and style flags, with 12 as the size where none
 * is given.
 */
#include "canvas/font_spec.h"

#include <gtest/gtest.h>

namespace canvas {
namespace {

TEST(FontSpec, FamilySizeAndStyles) {
    EXPECT_EQ(parse_font("Arial 16 italic"), (FontSpec{"Arial", 16, false, true, false, false}));
    EXPECT_EQ(parse_font("{Liberation Sans} 9 bold underline"),
              (FontSpec{"Liberation Sans", 9, true, false, true, false}));
    // Without braces, the words before the size form the family.
    EXPECT_EQ(parse_font("Times New Roman 20"), (FontSpec{"Times New Roman", 20}));
    EXPECT_EQ(parse_font("Arial"), (FontSpec{"Arial", 12}));
    EXPECT_EQ(parse_font(""), (FontSpec{"", 12}));
}

}  // namespace
}  // namespace canvas
