#include "render/raster/surface_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "canvas/font.h"
#include "render/pixels/pixel_mask.h"
#include "render/pool/strip_pool.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/compose.h"
#include "render/raster/device_clip.h"
#include "render/raster/item_painter.h"
#include "support/drawings/dense_drawing.h"
#include "test_support/image_difference.h"
#include "test_support/random_drawing.h"

namespace render {
namespace {

// Threads paint a large region in strips, each through its own painter; the result equals
// one painter's, pixel for pixel, also where strip edges cut through shapes and texts and
// for a region that starts away from the image's corner.
TEST(Compose, StripsPaintWhatOnePainterPaints) {
    if (StripPool::shared().width() < 2) GTEST_SKIP() << "one thread paints alone";
    canvas::Surface s(measure_text);
    // Dense enough that a repaint of it is cut into strips for threads to paint.
    RandomDrawing(11).add(s, 6000, {.area = QRect(QPoint(-20, -20), QPoint(420, 320))});
    const QRect canvas(0, 0, 400, 300);
    for (const QRect region : {canvas, QRect(13, 7, 301, 211), QRect(0, 150, 400, 5)}) {
        QImage striped(canvas.size(), QImage::Format_RGB32), single = striped;
        striped.fill(Qt::gray);
        single.fill(Qt::gray);
        paint_region(striped, s, region, Qt::white);
        QPainter p(&single);
        paint_every_item(p, s, region, Qt::white, canvas);
        p.end();
        ASSERT_EQ(striped, single)
            << region.x() << "," << region.y() << " " << region.width() << "x" << region.height();
    }
}

// Items painted over an image where they lie, as new items go into the compositor's base,
// come out as one painter on the whole image clipped to their place paints them, pixel for
// pixel: a few on this thread, texts among them, many in strips, and items reaching beyond
// the image.
TEST(Compose, ItemsPaintOverWhatOnePainterPaints) {
    const QRect canvas(0, 0, 400, 300);
    const struct {
        int items;
        DrawingMix mix;
    } cases[] = {
        {1, {.area = QRect(150, 100, 20, 20)}},
        {3, {.area = QRect(-30, 250, 60, 40)}},
        {4, {.area = QRect(380, 10, 40, 40), .text_every = 1}},
        {2000, {.area = QRect(QPoint(-20, -20), QPoint(420, 320))}},
    };
    for (const auto& c : cases) {
        canvas::Surface s(measure_text);
        RandomDrawing(7).add(s, c.items, c.mix);
        const std::vector<canvas::ItemRef> items = item_refs(s, s.stacking_order());
        QRect cover;
        for (const canvas::ItemRef& item : items)
            cover |= device_rect(item.paint_bounds(), canvas);
        QImage over(canvas.size(), QImage::Format_RGB32);
        over.fill(Qt::gray);
        QImage single = over;
        paint_items(over, items, cover, clip_area(canvas));
        {
            QPainter p(&single);
            const DeviceClip clip(p, cover);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(kPixelCentre, kPixelCentre);
            for (const canvas::ItemRef& item : items)
                paint_item(p, item, clip_area(canvas));
        }
        EXPECT_EQ(over, single) << c.items << " items: " << image_difference(over, single);
        // On an image of the place alone, as a drag layer is drawn, each strip culling what
        // those above occlude there.
        QImage place(cover.size(), QImage::Format_RGB32);
        place.fill(Qt::gray);
        paint_items(place, items, place.rect(), clip_area(canvas), cover.topLeft(), true);
        EXPECT_EQ(image_difference(place, single.copy(cover), kCulledLevels).text(), "")
            << c.items << " items on their place";
    }
}

// Composing only some pixels paints each visible item only on the squares where it shows,
// on an image of its own for each square, in strips cut across the region's longer side, for
// several regions at once. The pixels composed come out as a paint of every item gives them,
// within the level that culling below partly covering strokes allows, and no other pixel
// changes: scattered pixels over a drawing of every kind of item with texts, the rim along
// the top edge of a coloured-in area where thousands of strokes' ends meet, and the thin
// rims of a few long strokes across it.
TEST(Compose, ScatteredPixelsComeOutAsAPaintOfEveryItem) {
    const QRect canvas(0, 0, 400, 300);
    canvas::Surface mixed(measure_text);
    RandomDrawing(5).add(mixed, 3000,
                         {.area = QRect(QPoint(-20, -20), QPoint(420, 320)), .text_every = 50});
    canvas::Surface coloured(measure_text);
    const std::vector<canvas::Point> line = colouring_in(20000, {40, 30}, {360, 270});
    for (std::size_t i = 1; i < line.size(); ++i) {
        const canvas::Point segment[] = {line[i - 1], line[i]};
        coloured.create_line(segment, {.width = 3});
    }
    PixelMask scattered(canvas), edge(canvas), rims(canvas);
    RandomDrawing pick(9);
    for (int i = 0; i < 3000; ++i) {
        const canvas::Point p = pick.point(canvas);
        scattered.add(p.y, p.x, p.x + pick.number(1, 5));
    }
    for (int y = 25; y < 31; ++y)
        edge.add(y, 30, 370);
    for (int x = 40; x < 360; ++x) {
        rims.add(30 + x * 2 / 3, x, x + 1);
        rims.add(280 - x / 2, x, x + 2);
    }
    const struct {
        const char* what;
        canvas::Surface& surface;
        const PixelMask& only;
    } cases[] = {{"scattered pixels", mixed, scattered},
                 {"the rim of a coloured-in area", coloured, edge},
                 {"the rims of long strokes", coloured, rims}};
    for (const auto& c : cases) {
        // The damage tiles' regions: whole squares of 16 pixels, in two regions apart.
        QRegion left, right;
        for (int y = 0; y < canvas.height(); y += 16) {
            for (int x = 0; x < canvas.width(); x += 16) {
                const QRect tile(x, y, 16, 16);
                if (c.only.count(tile) == 0) continue;
                (x < 200 ? left : right) += tile;
            }
        }
        const QRegion regions[] = {left, right};
        QImage composed(canvas.size(), QImage::Format_RGB32);
        composed.fill(Qt::gray);
        compose(composed, c.surface, regions, Qt::white, clip_area(canvas), UINT64_MAX, c.only);
        QImage every(canvas.size(), QImage::Format_RGB32);
        {
            QPainter p(&every);
            paint_every_item(p, c.surface, canvas, Qt::white, canvas);
        }
        // The pixels outside the mask keep the gray they had.
        QImage expected = every;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (!c.only.contains(x, y)) expected.setPixel(x, y, QColor(Qt::gray).rgb());
            }
        }
        EXPECT_EQ(image_difference(composed, expected, kCulledLevels).text(), "") << c.what;
    }
}

// The threads of a striped paint may meet a font that nothing has measured or drawn yet: a
// surface without Qt's measure, with texts in fonts of their own. They look it up at once,
// which a ThreadSanitizer build checks, and paint what one painter paints. The surface's
// measure, Qt's fonts unasked, gives each text a box wide enough for its ink, as Qt's
// measure does: a strip paints only the texts whose box reaches into it.
TEST(Compose, StripsMeetFontsNoneLookedUpBefore) {
    if (StripPool::shared().width() < 2) GTEST_SKIP() << "one thread paints alone";
    canvas::Surface s([](std::string_view text, std::string_view font) {
        const double px = canvas::parse_font(font).points * kDefaultDpi / kPointsPerInch;
        const double w = px * double(text.size()), h = 1.5 * px;
        return canvas::TextExtents{w, h, {-w / 2 - px, -h / 2 - px, w / 2 + px, h / 2 + px}};
    });
    for (int i = 0; i < 40; ++i) {
        const std::string font = "Liberation Serif " + std::to_string(9 + i) + " bold";
        s.create_text({20 + 9 * i, 10 + 7 * i}, {.outline = "black", .font = font, .text = "Pour"});
    }
    const QRect canvas(0, 0, 400, 300);
    QImage striped(canvas.size(), QImage::Format_RGB32), single = striped;
    paint_region(striped, s, canvas, Qt::white);
    QPainter p(&single);
    paint_every_item(p, s, canvas, Qt::white, canvas);
    p.end();
    EXPECT_EQ(striped, single) << image_difference(striped, single);
}

}  // namespace
}  // namespace render
