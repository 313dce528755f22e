#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace canvas {

// A colour as the surface stores it: 0xffRRGGBB for a colour, 0 for none (the empty text,
// which as a fill means no fill).
using Colour = std::uint32_t;
inline constexpr Colour kNoColour = 0;
inline constexpr Colour kBlack = 0xff000000;

constexpr Colour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xff000000u | (r << 16) | (g << 8) | b;
}
constexpr int red(Colour c) {
    return int((c >> 16) & 0xff);
}
constexpr int green(Colour c) {
    return int((c >> 8) & 0xff);
}
constexpr int blue(Colour c) {
    return int(c & 0xff);
}

// Reads a colour text: the empty text (no colour), "#rrggbb" (either case), or one of the
// X11 colour names the program uses ("blue", "green", "white", "light green", "pink", and a
// few more); X11 names ignore case and blanks. Any other text gives nothing.
std::optional<Colour> parse_colour(std::string_view text);

}  // namespace canvas
