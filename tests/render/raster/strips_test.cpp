#include "render/raster/strips.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <cstdint>
#include <string>

namespace render {
namespace {

std::int64_t pixels(const QRegion& region) {
    std::int64_t n = 0;
    for (const QRect& r : region)
        n += std::int64_t(r.width()) * r.height();
    return n;
}

// Whatever the region and the cut, the strips hold its pixels, each once, and as many as
// the threads can share out; a region too small for threads stays whole. Cut evenly, each
// strip holds a like share of its pixels, across its longer side: the rim along the top of a
// coloured-in area, a few rows deep, is cut into columns. Cuts by rows can be made to fall
// on the damage tiles' rows.
TEST(Strips, HoldTheRegionOnceInShares) {
    QRegion rim(QRect(10, 100, 1000, 4));
    rim += QRect(500, 104, 16, 16);
    QRegion scattered;
    for (int i = 0; i < 40; ++i)
        scattered += QRect(16 * (i * 7 % 50), 16 * (i * 3 % 30), 16, 16);
    const struct {
        const char* what;
        QRegion region;
        Cut cut;
        int threads;
        std::size_t least, most;  // strips
        bool columns;
        int align = 1;  // the rows that cuts by rows fall on
    } cases[] = {
        {"a tall rectangle, in rows", QRegion(0, 0, 300, 800), Cut::rows, 8, 32, 32, false},
        {"a short one, a strip a thread", QRegion(0, 0, 300, 130), Cut::rows, 8, 8, 8, false},
        {"the rim of a coloured-in area", rim, Cut::even, 8, 30, 32, true},
        {"scattered tiles", scattered, Cut::even, 4, 8, 16, true},
        {"a small region", QRegion(0, 0, 60, 60), Cut::even, 8, 1, 1, false},
        {"one thread", QRegion(0, 0, 300, 800), Cut::rows, 1, 1, 1, false},
        {"rows on the tiles' rows", QRegion(5, 213, 1003, 70), Cut::rows, 8, 4, 5, false, 16},
    };
    for (const auto& c : cases) {
        const std::vector<QRegion> strips = strips_of(c.region, c.threads, c.cut, c.align);
        EXPECT_GE(strips.size(), c.least) << c.what;
        EXPECT_LE(strips.size(), c.most) << c.what;
        QRegion all;
        std::int64_t sum = 0, largest = 0;
        for (const QRegion& strip : strips) {
            EXPECT_TRUE((all & strip).isEmpty()) << c.what << ": strips overlap";
            all += strip;
            sum += pixels(strip);
            largest = std::max(largest, pixels(strip));
            if (strips.size() > 1) {
                const QRect b = strip.boundingRect(), whole = c.region.boundingRect();
                EXPECT_EQ(c.columns ? b.width() < whole.width() : b.height() < whole.height(), true)
                    << c.what;
            }
        }
        for (std::size_t i = 1; i < strips.size(); ++i)
            EXPECT_EQ(strips[i].boundingRect().top() % c.align, 0) << c.what << ", strip " << i;
        EXPECT_EQ(all, c.region) << c.what;
        EXPECT_EQ(sum, pixels(c.region)) << c.what;
        if (c.cut == Cut::even && strips.size() > 1) {
            // A strip's share overshoots an even one by no more than a column of the region.
            EXPECT_LE(largest, pixels(c.region) / std::int64_t(strips.size()) +
                                   c.region.boundingRect().height())
                << c.what;
        }
    }
}

}  // namespace
}  // namespace render
