#include "render/occlusion/occlusion_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>

#include <QImage>
#include <QPainter>

#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/compose.h"
#include "render/raster/item_painter.h"
#include "render/raster/surface_paint.h"
#include "render/scan/runs.h"
#include "support/drawings/dense_drawing.h"
#include "test_support/image_difference.h"
#include "test_support/pixel_ratios.h"
#include "test_support/random_drawing.h"

namespace render {
namespace {

class OcclusionAtRatio : public ::testing::TestWithParam<PixelRatio> {
  protected:
    const qreal ratio = GetParam().ratio;
    // An image of the device pixels of a canvas, at the screen's ratio, filled.
    QImage device_image(const QRect& canvas, QColor fill,
                        QImage::Format format = QImage::Format_RGB32) const {
        QImage image((QSizeF(canvas.size()) * ratio).toSize(), format);
        image.setDevicePixelRatio(ratio);
        image.fill(fill);
        return image;
    }
    // The device pixels of the canvas's logical rectangle.
    QRect device(const QRect& logical) const {
        return device_region(logical, ratio).boundingRect();
    }
    // The item painted alone on the canvas, over white and over black.
    std::array<QImage, 2> alone_over_white_and_black(const canvas::ItemRef& item,
                                                     const QRect& canvas) const {
        std::array<QImage, 2> over = {device_image(canvas, Qt::white),
                                      device_image(canvas, Qt::black)};
        for (QImage& image : over) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(kPixelCentre, kPixelCentre);
            paint_item(p, item, clip_area(canvas));
        }
        return over;
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, OcclusionAtRatio, ::testing::ValuesIn(kPixelRatios),
                         [](const ::testing::TestParamInfo<PixelRatio>& info) {
                             return std::string(info.param.name);
                         });

// Culling occluded items changes no pixel by more than a level: dense drawings painted with
// them culled equal the same drawings with every item painted, in regions of any size and
// place, but where strokes that cover a pixel only in part together all but hide it. One
// drawing mixes shapes of every kind and style, the other piles up freehand strokes.
TEST_P(OcclusionAtRatio, CullingOccludedItemsChangesNoPixelBeyondALevel) {
    // Shapes of every kind and style over and beyond the canvas, and a freehand line whose
    // points jump across it, some of it thick.
    const DrawingMix shapes{.area = QRect(QPoint(-20, -20), QPoint(220, 180)),
                            .strokes = 3,
                            .stroke_reach = 30,
                            .shape_reach = 60,
                            .widest = 10,
                            .text_every = 100};
    const DrawingMix strokes{.area = QRect(QPoint(-10, -10), QPoint(210, 170)),
                             .strokes = 10,
                             .stroke_reach = 40,
                             .scribble = true,
                             .widest = 10,
                             .text_every = 0};
    const QRect canvas(0, 0, 200, 160);
    std::size_t left_out = 0, all = 0;
    for (int drawing = 0; drawing < 8; ++drawing) {
        canvas::Surface s(measure_text);
        RandomDrawing(3 + unsigned(drawing)).add(s, 1500, drawing % 2 ? strokes : shapes);
        QImage everything = device_image(canvas, Qt::white);
        {
            QPainter p(&everything);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(kPixelCentre, kPixelCentre);
            for (canvas::ItemId id : s.stacking_order())
                paint_item(p, *s.item(id), clip_area(canvas));
        }
        for (const QRect region : {device(canvas), device(QRect(13, 7, 61, 45)),
                                   device(QRect(100, 90, 9, 70)), QRect(31, 17, 23, 29)}) {
            QImage culled = device_image(canvas, Qt::white);
            paint_region(culled, s, region, Qt::white);
            ASSERT_EQ(image_difference(culled.copy(region), everything.copy(region), kCulledLevels)
                          .text(),
                      "")
                << "drawing " << drawing << " in " << region.x() << "," << region.y() << " "
                << region.width() << "x" << region.height();
        }
        left_out += s.size() - visible_in(s, device(canvas), UINT64_MAX, ratio).size();
        all += s.size();
    }
    // The drawings are dense enough for the test to mean something.
    EXPECT_GT(left_out, all / 4);
}

// What hides what lies below: opaque paint that fills a pixel wholly. A thick stroke hides a
// thin one along it, and the band of a hollow rectangle hides what lies under the band;
// what shows through the middle of a hollow shape, or lies beside a stroke, stays.
TEST_P(OcclusionAtRatio, OnlyWhatPaintsAPixelWhollyOccludesIt) {
    canvas::Surface s;
    const canvas::Point thin[] = {{20, 20}, {80, 50}}, thick[] = {{18, 19}, {82, 51}};
    const canvas::Point under_band[] = {{102, 10}, {158, 10}};
    const canvas::Point inside[] = {{110, 30}, {150, 30}};
    const canvas::ItemId line = s.create_line(thin, {.width = 2});
    const canvas::ItemId banded = s.create_line(under_band, {.width = 3});
    const canvas::ItemId middle = s.create_line(inside, {.width = 3});
    const canvas::ItemId text = s.create_text({50, 100}, {.text = "text"});
    s.create_line(thick, {.width = 12});
    s.create_rectangle({100, 10}, {160, 60}, {.width = 8});
    s.create_text({50, 100}, {.text = "text"});
    std::vector<canvas::ItemId> shown;
    s.settle();
    for (const canvas::ItemRef& item :
         visible_in(s, device(QRect(0, 0, 200, 150)), UINT64_MAX, ratio))
        shown.push_back(item.id);
    EXPECT_THAT(shown, ::testing::Not(::testing::Contains(line)));
    EXPECT_THAT(shown, ::testing::Not(::testing::Contains(banded)));
    EXPECT_THAT(shown, ::testing::Contains(middle));
    EXPECT_THAT(shown, ::testing::Contains(text));
}

// What the occlusion map and the damage tiles rest on, item by item: a pixel that an item is
// said to occlude comes out the same whatever lay below it, and a pixel outside the runs
// it is said to touch keeps what lay below. Items of every kind and style, small, flat and
// thin ones among them, are painted alone over white and over black.
TEST_P(OcclusionAtRatio, OccludedPixelsHideWhatLiesBelowAndUntouchedOnesKeepIt) {
    const QRect canvas(0, 0, 120, 90);
    const DrawingMix mix{.area = QRect(10, 10, 100, 70),
                         .strokes = 3,
                         .stroke_reach = 20,
                         .shape_reach = 30,
                         .widest = 9,
                         .text_every = 20};
    // Flat filled shapes with an outline, where the fill's rim and the band's inner rim meet
    // in the same pixels, and then random items.
    auto flat = [](canvas::Surface& s, int n) {
        const canvas::Point a{10, 40}, b{10 + 52, 40 + 2 + n % 8};
        const canvas::Options style{.outline = "blue", .fill = "pink", .width = 1 + n / 8 % 5};
        n / 40 ? s.create_rectangle(a, b, style) : s.create_ellipse(a, b, style);
    };
    RandomDrawing drawing(5);
    for (int n = 0; n < 480; ++n) {
        canvas::Surface s(measure_text);
        n < 80 ? flat(s, n) : drawing.add(s, 1, mix);
        const canvas::ItemRef item = *s.item(s.next_id() - 1);
        const std::array<QImage, 2> over = alone_over_white_and_black(item, canvas);
        OcclusionMap occlusion(device(canvas), ratio);
        occlusion.admit(item);
        PixelMask touched(device(canvas));
        scan::each_touched_run(item, device(canvas), ratio,
                               [&](int row, int x0, int x1) { touched.add(row, x0, x1); });
        for (int y = 0; y < over[0].height(); ++y) {
            for (int x = 0; x < over[0].width(); ++x) {
                const QRgb white = over[0].pixel(x, y), black = over[1].pixel(x, y);
                if (occlusion.occluded_bits(y, x) & 1) {
                    ASSERT_EQ(white, black) << "item " << n << " at " << x << "," << y;
                }
                if (!touched.contains(x, y)) {
                    ASSERT_EQ(white, qRgb(255, 255, 255))
                        << "item " << n << " at " << x << "," << y;
                    ASSERT_EQ(black, qRgb(0, 0, 0)) << "item " << n << " at " << x << "," << y;
                }
            }
        }
    }
}

// A level or upright stroke of a whole width between whole points has its edges on whole or
// half coordinates, and changes no pixel that its band touches along an edge alone. For a
// compose whose painters place it exactly, the map finds such a stroke visible exactly where
// its paint, over white and over black, changes pixels: short and long strokes, lines that
// turn corners, every width from 1 to 9, odd ones with their edges between pixels, and on a
// finer screen edges that fall inside a device pixel. Along the rim of a coloured-in area
// the pixels left unoccluded lie beside such edges: a level stroke that only touches them is culled
// there, where the slack for sloping edges would keep it.
TEST_P(OcclusionAtRatio, LevelStrokesShowOnlyWhereTheyChangePixels) {
    const QRect canvas(0, 0, 300, 60);
    PixelMask everywhere(device(canvas));
    everywhere.add(device(canvas));
    const std::vector<std::vector<canvas::Point>> lines = {
        {{10, 20}, {40, 20}},   {{40, 30}, {12, 30}}, {{20, 5}, {20, 50}},
        {{60, 50}, {60, 9}},    {{5, 40}, {290, 40}}, {{100, 10}, {160, 10}, {160, 45}},
        {{200, 15}, {200, 15}}, {{250, 8}, {251, 8}}};
    for (int width = 1; width <= 9; ++width) {
        for (const std::vector<canvas::Point>& points : lines) {
            canvas::Surface s;
            s.create_line(points, {.width = width});
            const canvas::ItemRef item = *s.item(s.next_id() - 1);
            const std::array<QImage, 2> over = alone_over_white_and_black(item, canvas);
            QRect changed;
            for (int y = 0; y < over[0].height(); ++y) {
                for (int x = 0; x < over[0].width(); ++x) {
                    if (over[0].pixel(x, y) != qRgb(255, 255, 255) ||
                        over[1].pixel(x, y) != qRgb(0, 0, 0)) {
                        changed |= QRect(x, y, 1, 1);
                    }
                }
            }
            OcclusionMap occlusion(device(canvas), everywhere, ratio, true);
            QRect shows;
            const bool visible = occlusion.admit(item, &shows);
            EXPECT_EQ(visible, !changed.isEmpty())
                << "width " << width << " from " << points[0].x << "," << points[0].y;
            if (visible) {
                EXPECT_EQ(shows, changed)
                    << "width " << width << " from " << points[0].x << "," << points[0].y;
            }
        }
    }
    // The rim: unoccluded pixels in one row of device pixels alone, just above a level stroke of
    // width 3 along y = 12 (or 13 where that edge would fall inside a pixel), whose band
    // reaches up to 10.5 (or 11.5), where that row ends.
    const int y = ratio * 11 == std::floor(ratio * 11) ? 12 : 13;
    const int rim_row = int(ratio * (y - 1)) - 1;
    canvas::Surface s;
    const canvas::Point along[] = {{20, y}, {80, y}};
    s.create_line(along, {.width = 3});
    const canvas::ItemRef item = *s.item(s.next_id() - 1);
    PixelMask rim(device(canvas));
    rim.add(rim_row, 0, device(canvas).width());
    EXPECT_FALSE(OcclusionMap(device(canvas), rim, ratio, true).admit(item));
    EXPECT_TRUE(OcclusionMap(device(canvas), rim, ratio, false).admit(item));
}

// A freehand line that colours in turns back at the edge of the area it fills, each turn a
// round joint whose sector reaches half the width beyond the runs' ends: with an odd width,
// to the boundary between two rows of pixels, beyond which nothing of the line changes a
// pixel. A compose whose painters place every item exactly finds none of the joints visible
// in that row, where thousands of them end along the rim of a coloured-in area and the slack
// for sloping edges would paint every one of them; the two round joints of each turn are
// those of a bend both ways.
TEST_P(OcclusionAtRatio, JointsShowNotBeyondAPixelBoundaryTheyEndOn) {
    const QRect canvas(0, 0, 120, 90);
    for (const int width : {3, 5}) {
        // The top of the turns at y, where the sectors reach y - width / 2 on the canvas.
        const double half = width / 2.0;
        int y = 20;
        while (ratio * (y - half + kPixelCentre) != std::floor(ratio * (y - half + kPixelCentre)))
            ++y;
        const int rim_row = int(ratio * (y - half + kPixelCentre)) - 1;
        std::vector<canvas::Point> points;
        for (int x = 20; x <= 100; x += 4) {
            points.push_back({x, 60});
            points.push_back({x, y});
            points.push_back({x + 2, y});
            points.push_back({x + 2, 60});
        }
        canvas::Surface s;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const canvas::Point segment[] = {points[i - 1], points[i]};
            s.create_line(segment, {.outline = "blue", .width = width});
        }
        for (const QColor below : {QColor(Qt::white), QColor(Qt::black)}) {
            QImage image = device_image(canvas, below);
            QPainter p(&image);
            paint_every_item(p, s, canvas, below);
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, rim_row), below.rgb()) << "width " << width << " at " << x;
        }
        PixelMask rim(device(canvas));
        rim.add(rim_row, 0, device(canvas).width());
        int joints = 0, seen_without = 0;
        for (const canvas::ItemId id : s.stacking_order()) {
            const canvas::ItemRef item = *s.item(id);
            if (!item.continues_from) continue;
            ++joints;
            EXPECT_FALSE(OcclusionMap(device(canvas), rim, ratio, true).admit(item))
                << "width " << width << ", segment " << id;
            seen_without += OcclusionMap(device(canvas), rim, ratio, false).admit(item);
        }
        EXPECT_GT(joints, 50);
        EXPECT_GT(seen_without, joints / 4) << "the slack alone would find them";
    }
}

// Where strokes only partly cover a pixel, many of them together still hide what lies below
// it, to within a level of a colour channel: in piles of fine and thick strokes traced over
// and over or coloured in, in several colours and in both of the formats a window paints in,
// the items admitted from the top, painted over white and over black, differ by at most one
// level wherever the map says they occlude; and a paint with the others culled differs from
// a paint of every item by no more.
TEST_P(OcclusionAtRatio, PartlyCoveringStrokesTogetherHideWhatLiesBelowWithinALevel) {
    const QRect canvas(0, 0, 160, 120);
    const char* colours[] = {"blue", "red", "#10e0a0", "black", "yellow"};
    struct Pile {
        std::vector<canvas::Point> line;
        int widest;
    };
    const Pile piles[] = {
        {retracing(1500, {10, 20}, {150, 100}, 3), 1},
        {retracing(1500, {20, 100}, {140, 15}, 4), 3},
        {colouring_in(3000, {20, 20}, {140, 100}, 5, 0.7), 1},
        {colouring_in(3000, {20, 20}, {140, 100}, 6, 1.5), 2},
        {colouring_in(3000, {20, 20}, {140, 100}, 7), 3},
    };
    std::size_t occluded_in_part = 0;  // occluded pixels that below still changes
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (std::size_t k = 0; k < std::size(piles); ++k) {
            canvas::Surface s;
            const Pile& pile = piles[k];
            for (std::size_t i = 1; i < pile.line.size(); ++i) {
                const canvas::Point seg[] = {pile.line[i - 1], pile.line[i]};
                s.create_line(seg, {.outline = colours[(i / 7 + k) % std::size(colours)],
                                    .width = 1 + int(i % std::size_t(pile.widest))});
            }
            std::vector<canvas::ItemRef> all;
            for (const canvas::ItemId id : s.stacking_order())
                all.push_back(*s.item(id));
            OcclusionMap occlusion(device(canvas), ratio);
            std::vector<canvas::ItemRef> admitted;
            for (auto it = all.rbegin(); it != all.rend() && !occlusion.occluded(); ++it) {
                if (occlusion.admit(*it)) admitted.push_back(*it);
            }
            std::reverse(admitted.begin(), admitted.end());
            auto paint = [&](const std::vector<canvas::ItemRef>& items, QColor below) {
                QImage image = device_image(canvas, below, format);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(kPixelCentre, kPixelCentre);
                for (const canvas::ItemRef& item : items)
                    paint_item(p, item, clip_area(canvas));
                return image;
            };
            const QImage over_white = paint(admitted, Qt::white);
            const QImage over_black = paint(admitted, Qt::black);
            for (int y = 0; y < over_white.height(); ++y) {
                for (int x = 0; x < over_white.width(); ++x) {
                    if (!(occlusion.occluded_bits(y, x) & 1)) continue;
                    const QRgb a = over_white.pixel(x, y), b = over_black.pixel(x, y);
                    occluded_in_part += a != b;
                    for (const int shift : {0, 8, 16}) {
                        ASSERT_LE(std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)), 1)
                            << "pile " << k << " at " << x << "," << y;
                    }
                }
            }
            EXPECT_LE(image_difference(paint(admitted, Qt::white), paint(all, Qt::white)).worst, 1)
                << "pile " << k;
        }
    }
    // The piles reach pixels where what lies below still shows by a level: the bound is
    // tested where it binds.
    EXPECT_GT(occluded_in_part, 10u);
}

}  // namespace
}  // namespace render
