#include "render/damage/damage_tiles.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <vector>

#include "render/occlusion/occlusion_map.h"
#include "render/qt_conversions/fonts.h"
#include "test_support/random_drawing.h"

namespace render {
namespace {

// A canvas whose sides are no multiple of a tile, so that the last column and row of tiles
// stand partly outside it.
const QRect kCanvas(0, 0, 150, 101);

std::vector<bool> damaged_pixels(const DamageTiles& tiles) {
    std::vector<bool> out;
    for (int y = 0; y < kCanvas.height(); ++y) {
        for (int x = 0; x < kCanvas.width(); ++x)
            out.push_back(tiles.damaged(x, y));
    }
    return out;
}

QPoint anywhere(RandomDrawing& drawing) {
    const canvas::Point p = drawing.point(kCanvas);
    return {p.x, p.y};
}

bool was(const std::vector<bool>& pixels, int x, int y) {
    return pixels[std::size_t(y * kCanvas.width() + x)];
}

// The regions that the tiles give are whole tiles within the canvas, and no two of them
// share a pixel.
void expect_apart(const std::vector<QRegion>& regions) {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_TRUE(kCanvas.contains(regions[i].boundingRect())) << "region " << i;
        for (const QRect& r : regions[i]) {
            EXPECT_EQ(r.left() % DamageTiles::kTile, 0);
            EXPECT_EQ(r.top() % DamageTiles::kTile, 0);
        }
        for (std::size_t j = i + 1; j < regions.size(); ++j)
            EXPECT_FALSE(regions[i].intersects(regions[j])) << "regions " << i << " and " << j;
    }
}

// Items of every kind damage what their paint touches; then paints of regions of any size
// and place, with part of each occluded, take the damage that they show. What a paint takes
// is every damaged pixel that it shows and nothing else, all of it inside the regions it is
// given, which never overlap; what it leaves stays damaged, and the tiles keep count.
TEST(DamageTiles, TakenRegionsNeverOverlapAndHoldEveryPixelShown) {
    canvas::Surface s(measure_text);
    RandomDrawing drawing(4);
    drawing.add(s, 60, {.area = QRect(-20, -20, 190, 140), .shape_reach = 60, .widest = 10});
    for (int round = 0; round < 30; ++round) {
        DamageTiles tiles;
        tiles.reset(kCanvas);
        tiles.take(kCanvas);  // the reset damages everything
        ASSERT_TRUE(tiles.empty());
        for (int i = 0; i < 3; ++i)
            tiles.mark(*s.item(s.next_id() - 1 - canvas::ItemId(drawing.number(0, 59))));
        tiles.mark(QRect(anywhere(drawing), QSize(drawing.number(1, 40), 3)));
        ASSERT_EQ(tiles.invariant_violations(), "");

        const QRect region(anywhere(drawing),
                           QSize(drawing.number(1, 150), drawing.number(1, 100)));
        OcclusionMap over(QRegion(region) + QRect(anywhere(drawing), QSize(20, 20)));
        // A thick stroke over part of it occludes what lies below.
        const canvas::Point stroke[] = {drawing.point(kCanvas), drawing.point(kCanvas)};
        s.create_line(stroke, {.outline = "blue", .width = 9});
        over.admit(*s.item(s.next_id() - 1));

        const std::vector<bool> before = damaged_pixels(tiles);
        PixelMask need;
        const std::vector<QRegion> taken = tiles.take(over, need);
        expect_apart(taken);
        QRegion all;
        for (const QRegion& r : taken)
            all += r;
        for (int y = 0; y < kCanvas.height(); ++y) {
            for (int x = 0; x < kCanvas.width(); ++x) {
                const bool shown = over.bounds().contains(x, y) && !(over.occluded_bits(y, x) & 1);
                const bool wanted = was(before, x, y) && shown;
                ASSERT_EQ(need.contains(x, y), wanted) << round << ": " << x << "," << y;
                if (wanted) {
                    ASSERT_TRUE(all.contains(QPoint(x, y))) << round << ": " << x << "," << y;
                }
                ASSERT_EQ(tiles.damaged(x, y), was(before, x, y) && !wanted)
                    << round << ": " << x << "," << y;
            }
        }
        ASSERT_EQ(tiles.invariant_violations(), "") << "round " << round;
    }
}

// A group marked at once, in strips of a few rows, damages the pixels and tiles that its
// items damage one by one, with items of every kind reaching across strips and past the
// canvas's cut edges.
TEST(DamageTiles, AGroupMarkedAtOnceMarksWhatEachItemMarks) {
    canvas::Surface s(measure_text);
    RandomDrawing drawing(9);
    drawing.add(s, 300, {.area = QRect(-30, -30, 210, 160), .shape_reach = 70, .widest = 12});
    const std::vector<canvas::ItemId> order = s.stacking_order();
    for (const std::size_t count : {std::size_t{64}, std::size_t{300}}) {
        std::vector<canvas::ItemRef> group;
        for (std::size_t i = 0; i < count; ++i)
            group.push_back(*s.item(order[i]));
        DamageTiles alone, at_once;
        for (DamageTiles* tiles : {&alone, &at_once}) {
            tiles->reset(kCanvas);
            tiles->take(kCanvas);
            tiles->mark(QRect(5, 5, 3, 3));  // damage from before stays
        }
        for (const canvas::ItemRef& item : group)
            alone.mark(item);
        at_once.mark(group);
        EXPECT_EQ(damaged_pixels(at_once), damaged_pixels(alone)) << count << " items";
        EXPECT_EQ(at_once.invariant_violations(), "") << count << " items";
        EXPECT_EQ(at_once.take(kCanvas), alone.take(kCanvas)) << count << " items";
    }
}

// Pixels that a paint over the base occludes wholly are damaged no more; those it leaves
// unoccluded stay damaged.
TEST(DamageTiles, ForgetsOnlyWhatIsOccluded) {
    DamageTiles tiles;
    tiles.reset(kCanvas);
    tiles.take(kCanvas);
    tiles.mark(QRect(10, 10, 60, 40));
    OcclusionMap over(QRect(0, 0, 40, 101));
    for (int y = 0; y < 101; ++y)
        over.occlude(y, 0, 30);
    tiles.forget(over);
    EXPECT_FALSE(tiles.damaged(10, 10));
    EXPECT_FALSE(tiles.damaged(29, 49));
    EXPECT_TRUE(tiles.damaged(30, 10));  // inside the map's bounds, not occluded
    EXPECT_TRUE(tiles.damaged(69, 49));  // outside its bounds
    EXPECT_EQ(tiles.invariant_violations(), "");
    tiles.forget(OcclusionMap(QRect(0, 0, 150, 101)));  // an empty paint occludes nothing
    EXPECT_TRUE(tiles.damaged(30, 10));
}

// A scaled base is composed tile by tile: all the damaged tiles of the area come out whole,
// apart, and nothing of them stays damaged, while damage outside the area stays.
TEST(DamageTiles, WholeTilesOfAnAreaComeOutApart) {
    DamageTiles tiles;
    tiles.reset(kCanvas);
    tiles.take(kCanvas);
    tiles.mark(QRect(3, 3, 5, 5));
    tiles.mark(QRect(40, 20, 50, 2));
    tiles.mark(QRect(140, 95, 10, 6));  // in the cut tiles at the corner
    tiles.mark(QRect(3, 80, 2, 2));     // outside the area taken
    QRegion all;
    for (const QRect area : {QRect(0, 0, 150, 70), QRect(130, 90, 20, 11)}) {
        const std::vector<QRegion> taken = tiles.take(area);
        expect_apart(taken);
        for (const QRegion& r : taken)
            all += r;
    }
    for (const QPoint p :
         {QPoint(3, 3), QPoint(0, 0), QPoint(15, 15), QPoint(89, 21), QPoint(149, 100)})
        EXPECT_TRUE(all.contains(p)) << p.x() << "," << p.y();
    EXPECT_FALSE(all.contains(QPoint(20, 3)));
    EXPECT_FALSE(tiles.damaged(3, 3));
    EXPECT_FALSE(tiles.damaged(149, 100));
    EXPECT_TRUE(tiles.damaged(3, 80));
    EXPECT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.invariant_violations(), "");
}

}  // namespace
}  // namespace render
