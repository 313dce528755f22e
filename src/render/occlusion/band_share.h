#pragma once

#include <cstdint>
#include <optional>

#include "canvas/geometry.h"

namespace render {

// A segment's band, of its width around the segment with butt ends, as the rasteriser fills
// it, in the pixel plane of a device (see pixel_grid.h) where pixel (i, j) covers
// [i, i + 1) x [j, j + 1).
struct Band {
    double ax, ay;  // the segment's first end
    double ux, uy;  // the unit vector along it
    double length, half_width;
};
// Nothing for a segment of no length or a band of no width, which paint nothing.
std::optional<Band> band_of(canvas::Point a, canvas::Point b, double width, double scale = 1);

// The least share of pixel (x, y) that the band covers, from 0 to 1, held below the true
// share by the rounding of the band's corners on their way to the rasteriser. It is exact
// but for that along the band's sides, and less than exact only near its ends.
double least_share(const Band& band, int x, int y);

// Opaque paint over a pixel leaves what lay below it less of a say: where the rasteriser
// blends a colour over `leeway` possible levels of a channel with a coverage of at least
// `share`, the result can differ by no more than the levels this gives, rounding included.
std::uint8_t leeway_after(std::uint8_t leeway, double share);

}  // namespace render
