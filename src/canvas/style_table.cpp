/*
 * Shares equal styles under one counted number: the map finds a style's number, the entry vector
 * holds its count, and freed numbers wait on a stack for reuse.
 */
#include "canvas/style_table.h"

#include <stdexcept>

namespace canvas {

std::uint32_t StyleTable::acquire(const Style& style) {
    const auto found = numbers_.find(style);
    if (found != numbers_.end()) {
        ++entries_[found->second].uses;
        return found->second;
    }
    std::uint32_t number;
    if (!free_.empty()) {
        number = free_.back();
        free_.pop_back();
    } else {
        // Reached only with no freed number left, so the vector grows just to the peak of styles
        // in use at once.
        if (entries_.size() >= (std::size_t{1} << kBits))
            throw std::length_error("too many styles");
        number = std::uint32_t(entries_.size());
        entries_.emplace_back();
    }
    entries_[number] = {style, 1};
    numbers_.emplace(style, number);
    return number;
}

void StyleTable::release(std::uint32_t number) {
    Entry& e = entries_[number];
    if (--e.uses > 0) return;
    // The slot stays in place, so other numbers keep their meaning.
    numbers_.erase(e.style);
    free_.push_back(number);
}

// Numbers handed out earlier become invalid; the next style gets 0.
void StyleTable::clear() {
    entries_.clear();
    free_.clear();
    numbers_.clear();
}

}  // namespace canvas
