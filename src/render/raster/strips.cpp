#include "render/raster/strips.h"

#include <algorithm>

namespace render {

namespace {

// What the cut of a region depends on.
struct Extent {
    QRect bounds;
    std::int64_t pixels = 0;
    bool columns = false;  // strips side by side rather than one above the other
    int across = 0;        // the side that the strips cut
};

Extent extent_of(const QRegion& region, Cut cut) {
    Extent e{region.boundingRect()};
    for (const QRect& r : region)
        e.pixels += std::int64_t(r.width()) * r.height();
    e.columns = cut == Cut::even && e.bounds.width() > e.bounds.height();
    e.across = e.columns ? e.bounds.width() : e.bounds.height();
    return e;
}

int count_for(const Extent& e, int threads) {
    if (threads < 2 || e.pixels < kMinForStrips || e.across < 2 * threads) return 1;
    return std::max(threads, std::min(threads * kStripsPerThread, e.across / kMinStripSide));
}

}  // namespace

int strip_count(const QRegion& region, int threads, Cut cut) {
    return count_for(extent_of(region, cut), threads);
}

std::vector<QRegion> strips_of(const QRegion& region, int threads, Cut cut, int align) {
    const Extent e = extent_of(region, cut);
    const int count = count_for(e, threads);
    if (count < 2) return {region};
    const QRect& bounds = e.bounds;
    const std::int64_t pixels = e.pixels;
    const bool columns = e.columns;
    const int across = e.across;
    // Where each strip starts along the side it cuts, from that side's start; the last ends
    // at its end.
    std::vector<int> starts(std::size_t(count) + 1, across);
    if (cut == Cut::rows) {
        starts[0] = 0;
        for (int i = 1; i < count; ++i) {
            const int row = bounds.top() + int(std::int64_t(across) * i / count);
            const int below = (row % align + align) % align;
            starts[std::size_t(i)] = std::max(0, row - below - bounds.top());
        }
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
        int strip = 0;
        for (int at = 0; at < across && strip < count; ++at) {
            while (strip < count && seen >= pixels * strip / count)
                starts[std::size_t(strip++)] = at;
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
