#include "canvas_view/occlusion.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "canvas_view/qt_style.h"
#include "canvas_view/reach.h"
#include "canvas_view/renderer.h"

namespace canvas_view {
namespace {

// Leaving out hidden items changes no pixel: a dense drawing painted with them left out
// equals the same drawing with every item painted, in regions of any size and place.
TEST(Occlusion, LeavingHiddenItemsOutChangesNoPixel) {
    std::mt19937 rng(3);
    auto n = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* fills[] = {"", "pink", "#204080"};
    const char* outlines[] = {"", "blue", "green"};
    int left_out = 0;
    for (int drawing = 0; drawing < 6; ++drawing) {
        canvas::Surface s(measure_text);
        for (int i = 0; i < 600; ++i) {
            const canvas::Point a{n(-20, 220), n(-20, 180)};
            const canvas::Options style{
                .outline = outlines[n(0, 2)], .fill = fills[n(0, 2)], .width = n(0, 6)};
            if (i % 3 == 0) {
                const canvas::Point line[] = {a, {a.x + n(-8, 8), a.y + n(-8, 8)}};
                s.create_line(line, style);
            } else if (i % 3 == 1) {
                s.create_rectangle(a, {a.x + n(-60, 60), a.y + n(-60, 60)}, style);
            } else {
                s.create_ellipse(a, {a.x + n(-60, 60), a.y + n(-60, 60)}, style);
            }
        }
        const QRect canvas(0, 0, 200, 160);
        QImage everything(canvas.size(), QImage::Format_RGB32);
        everything.fill(Qt::white);
        {
            QPainter p(&everything);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(kPixelCentre, kPixelCentre);
            for (canvas::ItemId id : s.stacking_order())
                paint_item(p, *s.item(id), reach_of(canvas));
        }
        for (const QRect region : {canvas, QRect(13, 7, 61, 45), QRect(100, 90, 9, 70)}) {
            QImage culled(canvas.size(), QImage::Format_RGB32);
            culled.fill(Qt::white);
            QPainter p(&culled);
            paint_region(p, s, region, Qt::white, canvas);
            p.end();
            ASSERT_EQ(culled.copy(region), everything.copy(region)) << "drawing " << drawing;
        }
        std::vector<canvas::ItemRef> all;
        for (canvas::ItemId id : s.stacking_order())
            all.push_back(*s.item(id));
        left_out += int(all.size() - unhidden(all, canvas).size());
    }
    EXPECT_GT(left_out, 100);  // the drawings are dense enough for the test to mean something
}

TEST(Occlusion, OnlyFilledShapesHideWhatLiesBelow) {
    canvas::Surface s;
    const canvas::Point line[] = {{0, 0}, {50, 50}};
    s.create_line(line, {.width = 30});
    s.create_rectangle({0, 0}, {50, 50}, {.outline = "", .width = 8});
    s.create_text({20, 20}, {.text = "text"});
    for (canvas::ItemId id = 1; id <= 3; ++id)
        EXPECT_TRUE(solid_pixels(*s.item(id)).isEmpty()) << id;
    // A filled rectangle with a 4-px outline on x = 10 paints from 8 on; a pixel of rim is
    // left for antialiasing.
    s.create_rectangle({10, 10}, {40, 30}, {.outline = "blue", .fill = "pink", .width = 4});
    EXPECT_EQ(solid_pixels(*s.item(4)), QRect(QPoint(10, 10), QPoint(40, 30)));
    s.create_rectangle({10, 10}, {40, 30}, {.outline = "", .fill = "pink", .width = 4});
    EXPECT_EQ(solid_pixels(*s.item(5)), QRect(QPoint(12, 12), QPoint(38, 28)));
}

}  // namespace
}  // namespace canvas_view
