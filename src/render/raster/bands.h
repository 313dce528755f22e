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

// How a region is cut into bands: across its rows, in equal heights, or across its longer
// side, each band holding as many of its pixels as the next. The second suits a region of
// scattered rectangles whose work follows its pixels, such as the damage along the rim of a
// coloured-in area, whose pixels lie a few rows deep along its whole width.
enum class Cut { rows, even };

// A region large enough for bands is cut into more of them than there are threads, each
// taken by the next thread that comes free, so that work lying unevenly across it, such as
// a raised group in the middle of a wide repaint, is shared out evenly. A band keeps at
// least this many rows or columns, so that an item crosses few of them.
constexpr int kBandsPerThread = 4;
constexpr int kMinBandSide = 16;

// The bands of the region for `threads` threads, as in_bands cuts it; the region whole when
// it is too small to cut. Cut by rows, the cuts can be made to fall on multiples of `align`,
// such as the rows of the damage tiles, so that no tile lies in two bands; fewer bands may
// then come out.
std::vector<QRegion> bands_of(const QRegion& region, int threads, Cut cut, int align = 1);
// How many bands bands_of cuts, 1 when it leaves the region whole.
int band_count(const QRegion& region, int threads, Cut cut);

// Runs work(image_over_the_same_pixels, i) for every i in [0, count) on the threads of the
// band pool, each call through an image of its own over the image's pixels, so that each
// thread has its own painter. Gives the sum of what the calls gave.
template <class Work>
std::size_t on_pool(QImage& image, int count, Work&& work) {
    uchar* const bits = image.bits();
    const qreal ratio = image.devicePixelRatio();
    std::vector<std::size_t> done(std::size_t(count), 0);
    BandPool::shared().run(count, [&](int i) {
        QImage same(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        same.setDevicePixelRatio(ratio);
        done[std::size_t(i)] = work(same, i);
    });
    return std::accumulate(done.begin(), done.end(), std::size_t{0});
}

// Runs work(image_over_the_same_pixels, band) for the bands of the region's rows on the
// threads of the band pool, or work(image, region) on this thread when it is not cut. Each band
// works through an image of its own over the same pixels, so that each thread has its own painter,
// which paints on its band's pixels alone. What the work reads must be settled before, as
// BandPool::run says. Gives the sum of what the work gave.
template <class Work>
std::size_t in_bands(QImage& image, const QRegion& region, Work&& work) {
    BandPool& pool = BandPool::shared();
    // Most repaints are small, and need not build a list of one band.
    if (band_count(region, pool.width(), Cut::rows) < 2) return work(image, region);
    const std::vector<QRegion> parts = bands_of(region, pool.width(), Cut::rows);
    return on_pool(image, int(parts.size()),
                   [&](QImage& same, int i) { return work(same, parts[std::size_t(i)]); });
}

}  // namespace render
