#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "render/pool/strip_pool.h"

namespace render {

// Below this many pixels one thread composes a region. The figure was set when each large
// paint started threads of its own, some tens of microseconds, about what composing a few
// thousand pixels of a sparse drawing costs; waking the pool's threads costs less, and the
// figure stays so that a small repaint, such as a freehand motion's, never waits on another
// thread at all.
constexpr std::int64_t kMinForStrips = 64 * 64;

// How a region is cut into strips: across its rows, in equal heights, or across its longer
// side, each strip holding as many of its pixels as the next. The second suits a region of
// scattered rectangles whose work follows its pixels, such as the damage along the rim of a
// coloured-in area, whose pixels lie a few rows deep along its whole width.
enum class Cut { rows, even };

// A region large enough for strips is cut into more of them than there are threads, each
// taken by the next thread that comes free, so that work lying unevenly across it, such as
// a raised group in the middle of a wide repaint, is shared out evenly. A strip keeps at
// least this many rows or columns, so that an item crosses few of them.
constexpr int kStripsPerThread = 4;
constexpr int kMinStripSide = 16;

// The strips of the region for `threads` threads, as in_strips cuts it; the region whole when
// it is too small to cut. Cut by rows, the cuts can be made to fall on multiples of `align`,
// such as the rows of the damage tiles, so that no tile lies in two strips; fewer strips may
// then come out.
std::vector<QRegion> strips_of(const QRegion& region, int threads, Cut cut, int align = 1);
// How many strips strips_of cuts, 1 when it leaves the region whole.
int strip_count(const QRegion& region, int threads, Cut cut);

// Runs paint(image_over_the_same_pixels, i) for every i in [0, count) on the threads of the
// strip pool, each call through an image of its own over the image's pixels, so that each
// thread has its own painter. Gives the sum of what the calls gave.
template <class Paint>
std::size_t on_pool(QImage& image, int count, Paint&& paint) {
    uchar* const bits = image.bits();
    const qreal ratio = image.devicePixelRatio();
    std::vector<std::size_t> done(std::size_t(count), 0);
    StripPool::shared().run(count, [&](int i) {
        QImage same(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        same.setDevicePixelRatio(ratio);
        done[std::size_t(i)] = paint(same, i);
    });
    return std::accumulate(done.begin(), done.end(), std::size_t{0});
}

// Runs paint(image_over_the_same_pixels, strip) for the strips of the region's rows on the
// threads of the strip pool, or paint(image, region) on this thread when it is not cut. Each
// strip is painted through an image of its own over the same pixels, so that each thread has
// its own painter, which paints on its strip's pixels alone. What the paint reads must be
// settled before, as StripPool::run says. Gives the sum of what the calls gave.
template <class Paint>
std::size_t in_strips(QImage& image, const QRegion& region, Paint&& paint) {
    StripPool& pool = StripPool::shared();
    // Most repaints are small, and need not build a list of one strip.
    if (strip_count(region, pool.width(), Cut::rows) < 2) return paint(image, region);
    const std::vector<QRegion> parts = strips_of(region, pool.width(), Cut::rows);
    return on_pool(image, int(parts.size()),
                   [&](QImage& same, int i) { return paint(same, parts[std::size_t(i)]); });
}

}  // namespace render
