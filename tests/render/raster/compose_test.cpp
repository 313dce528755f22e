#include "render/raster/surface_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <thread>

#include "canvas/font.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/compose.h"
#include "render/raster/item_painter.h"
#include "support/image_difference.h"
#include "support/random_drawing.h"

namespace render {
namespace {

// Threads paint a large region in bands, each through its own painter; the result equals
// one painter's, pixel for pixel, also where band edges cut through shapes and texts and
// for a region that starts away from the image's corner.
TEST(Compose, BandsPaintWhatOnePainterPaints) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one thread paints alone";
    canvas::Surface s(measure_text);
    // Dense enough that a repaint of it is cut into bands for threads to paint.
    RandomDrawing(11).add(s, 6000, {.area = QRect(QPoint(-20, -20), QPoint(420, 320))});
    const QRect canvas(0, 0, 400, 300);
    for (const QRect region : {canvas, QRect(13, 7, 301, 211), QRect(0, 150, 400, 5)}) {
        QImage banded(canvas.size(), QImage::Format_RGB32), single = banded;
        banded.fill(Qt::gray);
        single.fill(Qt::gray);
        paint_region(banded, s, region, Qt::white);
        QPainter p(&single);
        paint_every_item(p, s, region, Qt::white, canvas);
        p.end();
        ASSERT_EQ(banded, single) << region.x() << "," << region.y() << " " << region.width() << "x"
                                  << region.height();
    }
}

// Items painted over an image where they lie, as new items go into the compositor's base,
// come out as one painter on the whole image clipped to their place paints them, pixel for
// pixel: a few on this thread, texts among them, many in bands, and items reaching beyond
// the image.
TEST(Compose, ItemsPaintOverWhatOnePainterPaints) {
    const QRect canvas(0, 0, 400, 300);
    const struct {
        int items;
        DrawingMix mix;
    } cases[] = {
        {1, {.area = QRect(150, 100, 20, 20)}},
        {3, {.area = QRect(-30, 250, 60, 80)}},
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
        QPainter p(&single);
        p.setClipRect(cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(kPixelCentre, kPixelCentre);
        for (const canvas::ItemRef& item : items)
            paint_item(p, item, clip_area(canvas));
        p.end();
        EXPECT_EQ(over, single) << c.items << " items: " << image_difference(over, single);
    }
}

// The threads of a banded paint may meet a font that nothing has measured or drawn yet: a
// surface without Qt's measure, with texts in fonts of their own. They look it up at once,
// which a ThreadSanitizer build checks, and paint what one painter paints. The surface's
// measure, Qt's fonts unasked, gives each text a box wide enough for its ink, as Qt's
// measure does: a band paints only the texts whose box reaches into it.
TEST(Compose, BandsMeetFontsNoneLookedUpBefore) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one thread paints alone";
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
    QImage banded(canvas.size(), QImage::Format_RGB32), single = banded;
    paint_region(banded, s, canvas, Qt::white);
    QPainter p(&single);
    paint_every_item(p, s, canvas, Qt::white, canvas);
    p.end();
    EXPECT_EQ(banded, single) << image_difference(banded, single);
}

}  // namespace
}  // namespace render
