#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "canvas/colour.h"

namespace canvas {

// How an item is drawn: its outline or line colour, its fill and its width.
struct Style {
    Colour outline = kBlack;
    Colour fill = kNoColour;
    std::uint16_t width = 1;
    friend bool operator==(const Style&, const Style&) = default;
};

// The styles in use, each kept once and counted, so that an item holds a small number in
// place of its style. A freehand drawing holds hundreds of thousands of items in a handful
// of styles. Boost.Flyweight does the same sharing, but its handles are pointers, twice
// the size of the number an item has room for.
class StyleTable {
  public:
    // Numbers fit in this many bits; there can be no more styles in use at once.
    static constexpr unsigned kBits = 26;

    // The number of the style, counted once more. Throws std::length_error when every
    // number is in use.
    std::uint32_t acquire(const Style& style);
    // Counts the style once less; a style no longer used gives its number back.
    void release(std::uint32_t number);
    const Style& operator[](std::uint32_t number) const { return entries_[number].style; }
    void clear();
    // The styles in use.
    std::size_t size() const { return numbers_.size(); }

  private:
    struct Hash {
        std::size_t operator()(const Style& s) const {
            const std::uint64_t key =
                (std::uint64_t(s.outline) << 32 | s.fill) * 0x9e3779b97f4a7c15u;
            return std::size_t(key ^ (key >> 29) ^ s.width);
        }
    };
    struct Entry {
        Style style;
        std::uint32_t uses = 0;
    };

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<Style, std::uint32_t, Hash> numbers_;
};

}  // namespace canvas
