/*
 * Edits and reads a pixel set stored as rows of whole 64-bit words. Spans and ready 64-bit
 * patterns take separate paths, but both clip to the bounds before a small passed-in function sets
 * or clears the bits in the words they meet. That clipping keeps the padding at the end of each
 * row zero, which reading and counting depend on.
 */
#include "render/pixels/pixel_mask.h"

#include "render/pixels/bit_rows.h"

namespace render {

// Widths round up to whole words, so 65 pixels take two. Empty bounds become QRect(), whose bottom
// lies above its top, so the row checks turn away every row.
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
    bit_rows::each_word(line, from, to, [&](std::uint64_t& word, std::uint64_t bits) {
        apply(word, bits);
        return true;
    });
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
    // Pixels left of the bounds drop off the low end; the return above keeps this shift below 64.
    if (at < 0) bits >>= -at;
    const int from = std::max(at, 0);
    const int room = width - from;
    if (room < 64) bits &= (std::uint64_t{1} << room) - 1;
    std::uint64_t* line = &bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)];
    const int w = from / 64, shift = from % 64;
    apply(line[w], bits << shift);
    // A pattern at 70 has shift 6: its low 58 bits go to word 1, its top 6 to word 2. With shift 0
    // nothing spills over, and shifting by 64 would be undefined.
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
    // The bits past the right edge are never set.
    return bit_rows::from(&bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)], words_,
                          x - bounds_.left(), 0);
}

std::int64_t PixelMask::count(const QRect& pixels) const {
    const QRect r = pixels & bounds_;
    std::int64_t n = 0;
    for (int row = r.top(); row <= r.bottom(); ++row) {
        for (int x = r.left(); x <= r.right(); x += 64) {
            const int left = r.right() + 1 - x;
            const std::uint64_t word = bits(row, x);
            // The last step may reach past the rectangle, so it is masked: 100 pixels count as 64,
            // then 36.
            n += std::popcount(left >= 64 ? word : word & ((std::uint64_t{1} << left) - 1));
        }
    }
    return n;
}

}  // namespace render
