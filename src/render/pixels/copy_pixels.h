#pragma once

#include <QImage>
#include <QRect>
#include <cstring>

namespace render {

// Copies a rectangle of device pixels from one image to another of the same size and
// format, row by row: a painter begun for a copy this small would cost more than the copy.
inline void copy_pixels(const QImage& from, QImage& to, const QRect& pixels) {
    const QRect r = pixels & from.rect() & to.rect();
    if (r.isEmpty() || from.format() != to.format() || from.depth() % 8 != 0) return;
    const qsizetype depth = from.depth() / 8;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(to.scanLine(y) + qsizetype(r.left()) * depth,
                    from.constScanLine(y) + qsizetype(r.left()) * depth,
                    std::size_t(r.width()) * std::size_t(depth));
    }
}

}  // namespace render
