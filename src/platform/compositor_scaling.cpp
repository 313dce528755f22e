#include "platform/compositor_scaling.h"

#include <cmath>
#include <vector>

namespace platform {
namespace {

long pixels(int length, double scale) {
    return std::lround(length * scale);
}

// Along one axis: for each pixel of the output that shows `surface` pixels of the surface
// drawn at `drawn_scale`, the drawn pixel under its centre. A centre that falls on the line
// between two drawn pixels takes the second. Integer arithmetic keeps that line exact.
std::vector<int> sources(int surface, double drawn_scale, double scale) {
    const long drawn = pixels(surface, drawn_scale);
    const long shown = pixels(surface, scale);
    std::vector<int> out(std::size_t(std::max(0L, shown)));
    for (long i = 0; i < shown; ++i)
        out[std::size_t(i)] = int((2 * i + 1) * drawn / (2 * shown));
    return out;
}

// The first and the last output pixel whose drawn pixel lies in [from, from + count).
std::pair<int, int> span(const std::vector<int>& source, int from, int count) {
    int first = -1, last = -2;
    for (int i = 0; i < int(source.size()); ++i) {
        if (source[std::size_t(i)] < from || source[std::size_t(i)] >= from + count) continue;
        if (first < 0) first = i;
        last = i;
    }
    return {first, last};
}

}  // namespace

ShownPicture as_shown(const QImage& drawn, const QRect& surface, const QRect& content,
                      double scale) {
    const double drawn_scale = drawn.devicePixelRatio();
    const QImage picture = drawn.convertToFormat(QImage::Format_RGB32);
    const QPoint inset = content.topLeft() - surface.topLeft();
    const QPoint offset(int(pixels(inset.x(), drawn_scale)), int(pixels(inset.y(), drawn_scale)));
    const std::vector<int> columns = sources(surface.width(), drawn_scale, scale);
    const std::vector<int> rows = sources(surface.height(), drawn_scale, scale);
    const auto [left, right] = span(columns, offset.x(), picture.width());
    const auto [top, bottom] = span(rows, offset.y(), picture.height());
    if (left < 0 || top < 0) return {};

    QImage shown(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    for (int y = top; y <= bottom; ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(picture.constScanLine(rows[std::size_t(y)] - offset.y()));
        auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y - top));
        for (int x = left; x <= right; ++x)
            to[x - left] = from[columns[std::size_t(x)] - offset.x()];
    }
    return {shown, {left, top}};
}

}  // namespace platform
