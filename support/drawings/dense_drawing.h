#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "canvas/geometry.h"

// The points of one freehand line that criss-crosses an area: each point jumps 30 to 60
// pixels from the one before in any direction, staying inside the area, so that the
// segments between them pile up densely everywhere, as a fast scribble does.
inline std::vector<canvas::Point> criss_cross(std::size_t points, canvas::Point from,
                                              canvas::Point to, std::uint64_t seed = 1) {
    std::mt19937_64 rng(seed);
    // Integers from the generator's own bits, the same under every standard library.
    auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
    std::vector<canvas::Point> out;
    out.reserve(points);
    canvas::Point at{(from.x + to.x) / 2, (from.y + to.y) / 2};
    while (out.size() < points) {
        out.push_back(at);
        for (;;) {
            const double angle = 2 * std::numbers::pi * unit(), length = 30 + 30 * unit();
            const canvas::Point next{canvas::Coord(std::lround(at.x + length * std::cos(angle))),
                                     canvas::Coord(std::lround(at.y + length * std::sin(angle)))};
            if (next.x >= from.x && next.x <= to.x && next.y >= from.y && next.y <= to.y) {
                at = next;
                break;
            }
        }
    }
    return out;
}
