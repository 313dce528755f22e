/*
 * Keeps a set of pixels inside a rectangle as one bit each, with every row starting on a fresh
 * 64-bit word. Runs of pixels and ready-made 64-bit groups are both cut to the bounds, then split
 * over the words they cross, and a small callable sets or clears the bits. Reads depend on that
 * cutting: bits past the right edge stay zero, so whole words can be combined without checking the
 * width.
 */
#include "canvas_view/pixel_mask.h"

namespace canvas_view {
namespace {

// The bits of a word from bit `from` up to, not including, bit `to`.
std::uint64_t bits_between(int from, int to) {
    // A shift by 64 is undefined, so a run reaching the word's end takes the full mask instead.
    const std::uint64_t up_to = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return up_to & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

// Empty bounds become the default rectangle, whose bottom lies above its top, so the row checks
// turn every row away before the empty storage is indexed.
PixelMask::PixelMask(const QRect& bounds)
    : bounds_(bounds.isEmpty() ? QRect() : bounds),
      words_(bounds_.isEmpty() ? 0 : (bounds_.width() + 63) / 64),
      bits_(std::size_t(words_) * std::size_t(std::max(bounds_.height(), 0)), 0) {}

template <class Change>
void PixelMask::change(int row, int x0, int x1, Change&& apply) {
    if (row < bounds_.top() || row > bounds_.bottom()) return;
    const int from = std::max(x0, bounds_.left()) - bounds_.left();
    const int to = std::min(x1, bounds_.right() + 1) - bounds_.left();
    std::uint64_t* line = &bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)];
    // With the left edge at 0, the run [60, 70) changes bits 60 to 63 of word 0, then bits 0 to 5
    // of word 1. A run wholly outside the bounds yields no bits.
    for (int w = from / 64; w * 64 < to; ++w)
        apply(line[w], bits_between(std::max(from - w * 64, 0), std::min(to - w * 64, 64)));
}

void PixelMask::add(int row, int x0, int x1) {
    change(row, x0, x1, [](std::uint64_t& word, std::uint64_t bits) { word |= bits; });
}

void PixelMask::add(const QRect& pixels) {
    const QRect r = pixels & bounds_;
    for (int row = r.top(); row <= r.bottom(); ++row)
        add(row, r.left(), r.right() + 1);
}

void PixelMask::remove(int row, int x0, int x1) {
    change(row, x0, x1, [](std::uint64_t& word, std::uint64_t bits) { word &= ~bits; });
}

// The bits that fall outside the bounds are dropped.
template <class Change>
void PixelMask::change_bits(int row, int x, std::uint64_t bits, Change&& apply) {
    if (row < bounds_.top() || row > bounds_.bottom()) return;
    const int at = x - bounds_.left(), width = bounds_.width();
    if (at >= width || at <= -64) return;
    // Drops the pixels left of the bounds, so that bit 0 now stands for the left edge. The return
    // above keeps this shift below 64.
    if (at < 0) bits >>= -at;
    const int from = std::max(at, 0);
    const int room = width - from;
    if (room < 64) bits &= (std::uint64_t{1} << room) - 1;
    std::uint64_t* line = &bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)];
    const int w = from / 64, shift = from % 64;
    apply(line[w], bits << shift);
    // At offset 70 the shift is 6, so the top 6 bits spill into the next word. With no shift
    // nothing spills, and shifting by 64 would be undefined.
    if (shift != 0 && w + 1 < words_) apply(line[w + 1], bits >> (64 - shift));
}

void PixelMask::add_bits(int row, int x, std::uint64_t bits) {
    change_bits(row, x, bits, [](std::uint64_t& word, std::uint64_t b) { word |= b; });
}

void PixelMask::remove_bits(int row, int x, std::uint64_t bits) {
    change_bits(row, x, bits, [](std::uint64_t& word, std::uint64_t b) { word &= ~b; });
}

std::uint64_t PixelMask::bits(int row, int x) const {
    if (row < bounds_.top() || row > bounds_.bottom()) return 0;
    const int at = x - bounds_.left();
    if (at >= words_ * 64 || at <= -64) return 0;
    const std::uint64_t* line = &bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)];
    // Two neighbouring words give the 64 bits from any offset; the bits past the right edge
    // are never set.
    const int w = at >= 0 ? at / 64 : -1, shift = at - w * 64;
    // Left of the bounds there is no word to read, so zeros stand in: at offset -3 the first word
    // comes out moved up by 3.
    const std::uint64_t low = w >= 0 ? line[w] : 0;
    const std::uint64_t high = w + 1 < words_ ? line[w + 1] : 0;
    return shift == 0 ? low : (low >> shift) | (high << (64 - shift));
}

std::int64_t PixelMask::count(const QRect& pixels) const {
    const QRect r = pixels & bounds_;
    std::int64_t n = 0;
    for (int row = r.top(); row <= r.bottom(); ++row) {
        for (int x = r.left(); x <= r.right(); x += 64) {
            const int left = r.right() + 1 - x;
            const std::uint64_t word = bits(row, x);
            // The last group of a row may reach past the rectangle into pixels that are set, so
            // those are masked off before counting.
            n += std::popcount(left >= 64 ? word : word & ((std::uint64_t{1} << left) - 1));
        }
    }
    return n;
}

}  // namespace canvas_view
