#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <functional>

#include "e2e/colours.h"
#include "support/gestures.h"

// The right drag that the tests of every desktop play on a rectangle drawn from (400, 300)
// to (600, 450): taken by its top edge, it is carried by (150, 120).
namespace rectangle_drag {

inline gestures::Gesture right_drag() {
    return gestures::drag(gestures::right, {500, 300}, {{560, 330}, {650, 420}});
}

// The screen read in canvas coordinates by `pixel`: the rectangle's edges stand where they
// went, 3 pixels wide, and nothing is left inside it or where its top and left edges were.
inline void expect_carried(const std::function<QRgb(int, int)>& pixel) {
    for (int y : {419, 420, 421, 569, 570, 571})
        EXPECT_EQ(pixel(650, y), kBlue) << y;
    for (int x : {549, 550, 551, 749, 750, 751})
        EXPECT_EQ(pixel(x, 500), kBlue) << x;
    EXPECT_EQ(pixel(650, 500), kWhite);
    for (int x = 398; x <= 602; ++x)
        EXPECT_EQ(pixel(x, 300), kWhite) << x;
    for (int y = 298; y <= 452; ++y)
        EXPECT_EQ(pixel(400, y), kWhite) << y;
}

}  // namespace rectangle_drag
