#include "render/raster/bands.h"

#include <algorithm>

namespace render {

std::vector<QRegion> bands_of(const QRegion& region, int threads, Cut cut, qreal ratio) {
    const QRect bounds = region.boundingRect();
    std::int64_t pixels = 0;
    for (const QRect& r : region)
        pixels += std::int64_t(r.width()) * r.height();
    const bool columns = cut == Cut::even && bounds.width() > bounds.height();
    const int across = columns ? bounds.width() : bounds.height();
    if (threads < 2 || pixels < kMinForBands || ratio != 1 || across < 2 * threads) return {region};
    const int count = std::max(threads, std::min(threads * kBandsPerThread, across / kMinBandSide));
    // Where each band starts along the side it cuts, from that side's start; the last ends
    // at its end.
    std::vector<int> starts(std::size_t(count) + 1, across);
    if (cut == Cut::rows) {
        for (int i = 0; i < count; ++i)
            starts[std::size_t(i)] = int(std::int64_t(across) * i / count);
    } else {
        // The region's pixels in each row or column, as steps where its rectangles start and
        // end, and the cuts at equal shares of them.
        const int from = columns ? bounds.left() : bounds.top();
        std::vector<std::int64_t> step(std::size_t(across) + 1, 0);
        for (const QRect& r : region) {
            const int a = (columns ? r.left() : r.top()) - from;
            const int b = (columns ? r.right() : r.bottom()) - from + 1;
            const std::int64_t each = columns ? r.height() : r.width();
            step[std::size_t(a)] += each;
            step[std::size_t(b)] -= each;
        }
        std::int64_t line = 0, seen = 0;
        int band = 0;
        for (int at = 0; at < across && band < count; ++at) {
            while (band < count && seen >= pixels * band / count)
                starts[std::size_t(band++)] = at;
            line += step[std::size_t(at)];
            seen += line;
        }
    }
    std::vector<QRegion> parts;
    parts.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int a = starts[std::size_t(i)], b = starts[std::size_t(i) + 1];
        if (a >= b) continue;
        const QRect strip = columns ? QRect(bounds.left() + a, bounds.top(), b - a, bounds.height())
                                    : QRect(bounds.left(), bounds.top() + a, bounds.width(), b - a);
        QRegion part = region & strip;
        if (!part.isEmpty()) parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace render
