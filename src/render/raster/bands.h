#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "render/raster/band_pool.h"

namespace render {

// Below this many pixels one thread composes a region. The figure was set when each large
// paint started threads of its own, some tens of microseconds, about what composing a few
// thousand pixels of a sparse drawing costs; waking the pool's threads costs less, and the
// figure stays so that a small repaint, such as a freehand motion's, never waits on another
// thread at all.
constexpr std::int64_t kMinForBands = 64 * 64;

// Runs work(image_over_the_same_pixels, band) for bands of the region, one thread of the
// band pool each, or work(image, region) on this thread when the region is small or the
// image's pixels are not one to one with the device's, as bands are cut along device rows.
// Each band works through an image of its own over the same pixels, so that each thread has
// its own painter, which paints on its band's rows alone. What the work reads must be
// settled before, as BandPool::run says. Gives the sum of what the work gave.
template <class Work>
std::size_t in_bands(QImage& image, const QRegion& region, Work&& work) {
    const QRect bounds = region.boundingRect();
    std::int64_t pixels = 0;
    for (const QRect& r : region)
        pixels += std::int64_t(r.width()) * r.height();
    BandPool& pool = BandPool::shared();
    const int bands = pool.width();
    if (bands < 2 || pixels < kMinForBands || image.devicePixelRatio() != 1 ||
        bounds.height() < 2 * bands) {
        return work(image, region);
    }
    uchar* const bits = image.bits();
    std::vector<std::size_t> done(std::size_t(bands), 0);
    pool.run(bands, [&](int i) {
        const int y0 = bounds.top() + bounds.height() * i / bands;
        const int y1 = bounds.top() + bounds.height() * (i + 1) / bands;
        const QRegion rows = region & QRect(bounds.left(), y0, bounds.width(), y1 - y0);
        if (rows.isEmpty()) return;
        QImage same(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        done[std::size_t(i)] = work(same, rows);
    });
    return std::accumulate(done.begin(), done.end(), std::size_t{0});
}

}  // namespace render
