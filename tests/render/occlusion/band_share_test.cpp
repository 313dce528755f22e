#include "render/occlusion/band_share.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "render/qt_conversions/pixel_grid.h"

namespace render {
namespace {

struct P {
    double x, y;
};

// The exact share of pixel (x, y) inside the band of segment a-b, in the pixel plane: the
// pixel's square cut by each side of the band in turn, and the area of what is left. Debian
// 12's Boost.Geometry gives empty or wrong intersections for such small polygons, with its
// rescaling and without, so the test cuts them itself.
double exact_share(canvas::Point a, canvas::Point b, double width, int x, int y) {
    const std::array<QPointF, 4> c = segment_band(a, b, width);
    std::vector<P> poly = {
        {double(x), double(y)}, {x + 1.0, double(y)}, {x + 1.0, y + 1.0}, {double(x), y + 1.0}};
    // The band's corners go round one way; the inside lies on the same side of each edge as
    // the band's centre.
    const P centre{(c[0].x() + c[2].x()) / 2 + kPixelCentre,
                   (c[0].y() + c[2].y()) / 2 + kPixelCentre};
    for (std::size_t i = 0; i < 4 && !poly.empty(); ++i) {
        const P p{c[i].x() + kPixelCentre, c[i].y() + kPixelCentre};
        const P q{c[(i + 1) % 4].x() + kPixelCentre, c[(i + 1) % 4].y() + kPixelCentre};
        auto side = [&](P r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
        const double inward = side(centre) > 0 ? 1 : -1;
        std::vector<P> kept;
        for (std::size_t j = 0; j < poly.size(); ++j) {
            const P r = poly[j], s = poly[(j + 1) % poly.size()];
            const double dr = side(r) * inward, ds = side(s) * inward;
            if (dr >= 0) kept.push_back(r);
            if ((dr >= 0) != (ds >= 0)) {
                const double t = dr / (dr - ds);
                kept.push_back({r.x + t * (s.x - r.x), r.y + t * (s.y - r.y)});
            }
        }
        poly = std::move(kept);
    }
    double twice = 0;
    for (std::size_t j = 0; j < poly.size(); ++j) {
        const P r = poly[j], s = poly[(j + 1) % poly.size()];
        twice += r.x * s.y - s.x * r.y;
    }
    return std::abs(twice) / 2;
}

// Over bands of every direction, width and length, and every pixel around them: the share
// never exceeds the exact one, and along the sides, away from the ends, it falls short of it
// only by the slack for the corners' rounding.
TEST(BandShare, NeverMoreThanTheExactShareAndCloseToItAlongTheSides) {
    std::mt19937_64 rng(7);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % std::uint64_t(hi - lo + 1)); };
    double worst_short = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const canvas::Point a{pick(0, 40), pick(0, 40)};
        const canvas::Point b{pick(0, 40), pick(0, 40)};
        const double width = trial % 3 == 0 ? pick(1, 10) : 3;
        const std::optional<Band> band = band_of(a, b, width);
        if (!band) continue;
        for (int y = std::min(a.y, b.y) - 6; y <= std::max(a.y, b.y) + 6; ++y) {
            for (int x = std::min(a.x, b.x) - 6; x <= std::max(a.x, b.x) + 6; ++x) {
                const double exact = exact_share(a, b, width, x, y);
                const double least = least_share(*band, x, y);
                ASSERT_LE(least, exact + 1e-9) << "pixel " << x << "," << y << " of " << a.x << ","
                                               << a.y << " - " << b.x << "," << b.y;
                const double along =
                    (x + 0.5 - band->ax) * band->ux + (y + 0.5 - band->ay) * band->uy;
                if (along > 1 && along < band->length - 1)
                    worst_short = std::max(worst_short, exact - least);
            }
        }
    }
    EXPECT_LT(worst_short, 0.1);
}

// Each blend of an opaque colour over a pixel leaves what lay below fewer levels of say, the
// more so the more of the pixel it covers, and none once it covers it all.
TEST(BandShare, LeewayShrinksWithEveryCover) {
    struct Case {
        std::uint8_t leeway;
        double share;
        std::uint8_t after;
    };
    for (const Case c : {Case{255, 0, 255},
                         {255, 1, 2},
                         {255, 0.5, 130},
                         {2, 0.5, 2},
                         {1, 0.3, 1},
                         {2, 0.6, 1},
                         {0, 0.4, 0},
                         {40, 0.9, 5}}) {
        EXPECT_EQ(leeway_after(c.leeway, c.share), c.after) << int(c.leeway) << " " << c.share;
    }
}

}  // namespace
}  // namespace render
