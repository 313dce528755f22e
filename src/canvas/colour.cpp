/*
 * Turns a colour text into a packed value, from hex digits after a '#' or else by a search of a
 * fixed name table. Failure is an empty optional, which callers must tell apart from kNoColour,
 * the successful result for an empty text.
 */
#include "canvas/colour.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace canvas {
namespace {

// The X11 values: note that X11 "green" is #00ff00, unlike the web's #008000.
constexpr std::array<std::pair<std::string_view, Colour>, 9> kNames{{
    {"black", rgb(0, 0, 0)},
    {"white", rgb(255, 255, 255)},
    {"red", rgb(255, 0, 0)},
    {"green", rgb(0, 255, 0)},
    {"blue", rgb(0, 0, 255)},
    {"yellow", rgb(255, 255, 0)},
    {"lightgreen", rgb(144, 238, 144)},
    {"pink", rgb(255, 192, 203)},
    {"gray", rgb(190, 190, 190)},
}};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Colour> parse_colour(std::string_view text) {
    if (text.empty()) return kNoColour;
    if (text[0] == '#') {
        if (text.size() != 7) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : text.substr(1)) {
            const int d = hex_digit(c);
            if (d < 0) return std::nullopt;
            // Each digit moves the earlier ones up four bits, so "#90ee90" ends as 0x90ee90 with
            // the top byte still clear.
            value = value * 16 + std::uint32_t(d);
        }
        return 0xff000000u | value;
    }
    // Table names are lower case without spaces, so "Light Green" must become "lightgreen" before
    // it can match.
    std::string key;
    for (char c : text) {
        if (c != ' ') key += char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [name, colour] : kNames) {
        if (name == key) return colour;
    }
    return std::nullopt;
}

}  // namespace canvas
