#pragma once

#include <string>
#include <string_view>

namespace canvas {

// A font as a text: the family, then the size in points, then style words, such as
// "Arial 16 italic". A family of several words may be written in braces: "{DejaVu Sans} 12".
struct Font {
    std::string family;
    int points = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool overstrike = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// Unknown words are ignored; a missing size keeps 12 points.
Font parse_font(std::string_view text);

}  // namespace canvas
