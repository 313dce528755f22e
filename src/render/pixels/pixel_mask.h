#pragma once

#include <QRect>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace render {

// A set of pixels within a rectangle, one bit a pixel, row by row. Pixels outside the
// rectangle are never in it.
class PixelMask {
  public:
    PixelMask() = default;
    explicit PixelMask(const QRect& bounds);

    const QRect& bounds() const { return bounds_; }
    // Adds or takes away pixels [x0, x1) of a row; what lies outside the bounds is left out.
    void add(int row, int x0, int x1);
    void add(const QRect& pixels);
    void remove(int row, int x0, int x1);
    // Adds or takes away the pixels of a row from x on whose bits are set: bit i for pixel
    // x + i.
    void add_bits(int row, int x, std::uint64_t bits);
    void remove_bits(int row, int x, std::uint64_t bits);
    bool contains(int x, int y) const { return (bits(y, x) & 1) != 0; }
    // The 64 pixels of a row from x on: bit i for pixel x + i.
    std::uint64_t bits(int row, int x) const;
    // The words of a row within the bounds: bit i of word w for pixel bounds().left() +
    // 64 * w + i.
    std::span<const std::uint64_t> row_words(int row) const {
        return {&bits_[std::size_t(row - bounds_.top()) * std::size_t(words_)],
                std::size_t(words_)};
    }
    // How many pixels of the rectangle are in the set.
    std::int64_t count(const QRect& pixels) const;
    std::int64_t count() const { return count(bounds_); }
    // Calls f(x0, x1) for each run [x0, x1) of pixels in the set among pixels [from, to) of a
    // row, left to right.
    template <class F>
    void each_run(int row, int from, int to, F&& f) const;

  private:
    template <class Change>
    void change(int row, int x0, int x1, Change&& apply);
    template <class Change>
    void change_bits(int row, int x, std::uint64_t bits, Change&& apply);

    QRect bounds_;
    int words_ = 0;  // per row
    std::vector<std::uint64_t> bits_;
};

template <class F>
void PixelMask::each_run(int row, int from, int to, F&& f) const {
    if (row < bounds_.top() || row > bounds_.bottom()) return;
    from = std::max(from, bounds_.left());
    to = std::min(to, bounds_.right() + 1);
    int x = from;
    while (x < to) {
        const std::uint64_t word = bits(row, x);
        if (word == 0) {
            x += 64;
            continue;
        }
        const int start = x + std::countr_zero(word);
        if (start >= to) return;
        // The run goes on for as long as the bits stay set, across words.
        int end = start;
        for (;;) {
            const std::uint64_t rest = ~bits(row, end);
            const int length = rest == 0 ? 64 : std::countr_zero(rest);
            end += length;
            if (length < 64 || end >= to) break;
        }
        end = std::min(end, to);
        f(start, end);
        x = end;
    }
}

}  // namespace render
