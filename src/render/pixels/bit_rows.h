#pragma once

#include <algorithm>
#include <cstdint>

// Rows of pixels kept one bit a pixel in 64-bit words, as the pixel mask and the occlusion map
// keep them: bit i of word w is pixel 64 * w + i from the row's start.
namespace render::bit_rows {

// The bits of a word from bit `from` up to, not including, bit `to`.
inline std::uint64_t between(int from, int to) {
    const std::uint64_t up_to = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return up_to & ~((std::uint64_t{1} << from) - 1);
}

// Calls f(word, bits) for each word of a row that pixels [from, to) meet, with the bits of
// those pixels; f says whether to go on.
template <class Word, class F>
bool each_word(Word* line, int from, int to, F&& f) {
    for (int w = from / 64; w * 64 < to; ++w) {
        if (!f(line[w], between(std::max(from - w * 64, 0), std::min(to - w * 64, 64))))
            return false;
    }
    return true;
}

// The 64 pixels of a row of `words` words from pixel `at` on, bit i for pixel at + i, with
// `outside` standing for every word beyond either end. Two neighbouring words give the bits
// from any offset.
inline std::uint64_t from(const std::uint64_t* line, int words, int at, std::uint64_t outside) {
    if (at >= words * 64 || at <= -64) return outside;
    const int w = at >= 0 ? at / 64 : -1, shift = at - w * 64;
    const std::uint64_t low = w >= 0 ? line[w] : outside;
    const std::uint64_t high = w + 1 < words ? line[w + 1] : outside;
    return shift == 0 ? low : (low >> shift) | (high << (64 - shift));
}

}  // namespace render::bit_rows
