#include "render/layers/drag_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/occlusion/occlusion_map.h"
#include "render/raster/clip_area.h"

namespace render {
namespace {

const QRect kView(0, 0, 200, 150);

class DragLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two filled rectangles, the lower wholly under the upper, and a stroke beside them.
        s.create_rectangle({20, 20}, {60, 50}, {.outline = "blue", .fill = "pink", .width = 3});
        s.create_rectangle({10, 10}, {70, 60}, {.outline = "blue", .fill = "pink", .width = 3});
        const canvas::Point stroke[] = {{100, 40}, {160, 40}};
        s.create_line(stroke, {.outline = "green", .width = 5});
        for (canvas::ItemId id = s.next_id() - 3; id < s.next_id(); ++id)
            items.push_back(*s.item(id));
        painted = layer.draw(items, area, clip_area(kView));
    }

    canvas::Surface s;
    std::vector<canvas::ItemRef> items;
    DragLayer layer;
    const QRect area{0, 0, 180, 80};
    std::size_t painted = 0;
};

// The layer holds every item of the group, and paints only those that show in it: the
// lower rectangle, occluded, costs no paint in any strip of the layer and changes nothing.
TEST_F(DragLayerTest, HoldsTheGroupAndPaintsWhatShows) {
    ASSERT_TRUE(layer.active());
    DragLayer without;
    const std::vector<canvas::ItemRef> shown(items.begin() + 1, items.end());
    EXPECT_EQ(painted, without.draw(shown, area, clip_area(kView)))
        << "the lower rectangle is occluded";
    EXPECT_EQ(layer.image(), without.image());
    EXPECT_GE(painted, 2u);
    for (const canvas::ItemRef& item : items)
        EXPECT_TRUE(layer.holds(item.id));
    EXPECT_FALSE(layer.holds(s.next_id()));
    EXPECT_EQ(layer.image().size(), area.size());
    layer.clear();
    EXPECT_FALSE(layer.active());
    EXPECT_FALSE(layer.holds(items[0].id));
}

// The layer goes where its area lies shifted by the group's move, while every item has moved
// alike and no further than the margin; otherwise it has no place, and the group must be
// drawn afresh.
TEST_F(DragLayerTest, GoesWhereTheGroupMovedAlike) {
    EXPECT_EQ(layer.place(), area.topLeft());
    for (const canvas::ItemRef& item : items)
        layer.moved(item.id, 7, -3);
    EXPECT_EQ(layer.place(), area.topLeft() + QPoint(7, -3));
    for (const canvas::ItemRef& item : items)
        layer.moved(item.id, DragLayer::kMargin, 0);
    EXPECT_EQ(layer.place(), std::nullopt) << "beyond the margin";
    for (const canvas::ItemRef& item : items)
        layer.moved(item.id, -DragLayer::kMargin, 0);
    ASSERT_EQ(layer.place(), area.topLeft() + QPoint(7, -3));
    layer.moved(items[2].id, 1, 0);
    EXPECT_EQ(layer.place(), std::nullopt) << "moved apart";
}

// Where the layer goes, it occludes exactly what it paints opaquely: the middle of the
// rectangles and of the stroke, not their antialiased rims nor the empty pixels around.
TEST_F(DragLayerTest, OccludesWhatItPaintsOpaquely) {
    for (const canvas::ItemRef& item : items)
        layer.moved(item.id, 5, 5);
    OcclusionMap over(kView);
    layer.occlude(over);
    auto occluded = [&](int x, int y) { return (over.occluded_bits(y, x) & 1) != 0; };
    EXPECT_TRUE(occluded(45, 40));    // the rectangles' fill, moved by (5, 5)
    EXPECT_TRUE(occluded(135, 45));   // the stroke's middle
    EXPECT_FALSE(occluded(11, 30));   // the outline's place before the move
    EXPECT_FALSE(occluded(135, 52));  // beside the stroke
    EXPECT_FALSE(occluded(190, 140));
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const bool opaque = qAlpha(layer.image().pixel(x, y)) == 255;
            ASSERT_EQ(occluded(x + 5, y + 5), opaque) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace render
