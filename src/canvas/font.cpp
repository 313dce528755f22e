/*
 * Splits a font text into words and reads them in two phases around the size: the words before it
 * form the family, and those after it set the style flags.
 */
#include "canvas/font.h"

#include <charconv>
#include <vector>

namespace canvas {
namespace {

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '{') {
            const std::size_t end = text.find('}', i + 1);
            // Without a closing brace the word takes the rest of the text, and the index then
            // lands past the end, which stops the loop.
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            out.emplace_back(text.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else {
            const std::size_t end = std::min(text.find(' ', i), text.size());
            out.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace

Font parse_font(std::string_view text) {
    Font font;
    const std::vector<std::string> w = words(text);
    std::size_t i = 0;
    for (; i < w.size(); ++i) {
        int size = 0;
        const auto [end, err] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), size);
        // The whole word must be a number, and the first word never counts as the size, so "16"
        // alone is a family.
        if (err == std::errc() && end == w[i].data() + w[i].size() && i > 0) {
            font.points = size;
            ++i;
            break;
        }
        if (!font.family.empty()) font.family += ' ';
        font.family += w[i];
    }
    for (; i < w.size(); ++i) {
        if (w[i] == "bold") font.bold = true;
        if (w[i] == "italic") font.italic = true;
        if (w[i] == "underline") font.underline = true;
        if (w[i] == "overstrike") font.overstrike = true;
    }
    return font;
}

}  // namespace canvas
