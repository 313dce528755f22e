#pragma once

#include <QtGlobal>
#include <ostream>

// The screens that the rendering is checked on: device pixels the canvas's own, and one and
// a half and two of them across each of the canvas's, where a logical rectangle need not fall
// on whole device pixels.
struct PixelRatio {
    const char* name;
    qreal ratio;
};

inline void PrintTo(const PixelRatio& r, std::ostream* out) {
    *out << r.name;
}

inline constexpr PixelRatio kPixelRatios[] = {
    {"one_to_one", 1}, {"one_and_a_half", 1.5}, {"twice_as_fine", 2}};
