#include "render/raster/item_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <random>
#include <string>

#include "render/qt_conversions/colour.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "test_support/image_difference.h"

namespace render {
namespace {

// A rectangle as one antialiased path: its fill out to the edge, then its outline band
// between the edge pushed out and pulled in by half the width. The plain way, which a
// rectangle whose band falls on whole pixels must equal when it is filled as rectangles.
void paint_as_path(QPainter& p, const canvas::ItemRef& item) {
    const canvas::Point a = item.points[0], b = item.points[1];
    const double h = item.width / 2.0;
    if (item.fill != canvas::kNoColour) {
        QPainterPath fill;
        fill.addRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)));
        p.fillPath(fill, to_qcolor(item.fill));
    }
    if (item.outline == canvas::kNoColour || item.width <= 0) return;
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(QRectF(QPointF(a.x - h, a.y - h), QPointF(b.x + h, b.y + h)));
    const QRectF inner(QPointF(a.x + h, a.y + h), QPointF(b.x - h, b.y - h));
    if (inner.left() < inner.right() && inner.top() < inner.bottom()) band.addRect(inner);
    p.fillPath(band, to_qcolor(item.outline));
}

// Rectangles of every width the menus give and more, hollow and filled, from a single
// point to larger than their band, over something drawn below, clipped to the strips of a
// repaint or not, on a screen of one device pixel a canvas pixel, of two (where odd widths
// fall on whole pixels too), and of one and a half (where they do not), and in a layer
// whose origin lies away from the canvas's.
TEST(ItemPainter, RectanglesOnWholePixelsEqualTheirPath) {
    struct Screen {
        const char* what;
        qreal scale;
        QPoint origin;  // the canvas pixel at the image's top-left corner
    };
    const Screen screens[] = {{"one to one", 1, {0, 0}},
                              {"twice as fine", 2, {0, 0}},
                              {"one and a half", 1.5, {0, 0}},
                              {"a layer", 1, {-37, 21}}};
    const QSize canvas(160, 120);
    std::mt19937 random(5);
    const auto number = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (const Screen& screen : screens) {
        for (int i = 0; i < 300; ++i) {
            const canvas::Point a{number(-5, 150), number(-5, 110)};
            const canvas::Point b{a.x + number(0, i % 3 ? 60 : 6), a.y + number(0, i % 3 ? 60 : 6)};
            const canvas::Point points[] = {a, b};
            canvas::ItemRef item;
            item.kind = canvas::Kind::rectangle;
            item.points = points;
            item.width = number(0, 11);
            item.outline = canvas::rgb(number(0, 255), number(0, 255), number(0, 255));
            item.fill = i % 2 ? canvas::rgb(number(0, 255), 200, 10) : canvas::kNoColour;
            const std::string what = std::string(screen.what) + ": (" + std::to_string(a.x) + ", " +
                                     std::to_string(a.y) + ") to (" + std::to_string(b.x) + ", " +
                                     std::to_string(b.y) + "), width " +
                                     std::to_string(item.width) + (i % 2 ? ", filled" : "");
            QImage fast(canvas * screen.scale, QImage::Format_RGB32), plain = fast;
            for (QImage* image : {&fast, &plain}) {
                image->fill(Qt::white);
                QPainter p(image);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.scale(screen.scale, screen.scale);
                p.translate(kPixelCentre - screen.origin.x(), kPixelCentre - screen.origin.y());
                // Something below, with antialiased edges of its own.
                p.fillRect(QRectF(40.3, 30.6, 70, 50), QColor(90, 20, 200));
                // A strip of a repaint, as threads paint them, every other case.
                if (i % 4 >= 2) p.setClipRegion(QRegion(0, 37, 160, 31) + QRegion(0, 90, 90, 4));
                if (image == &fast) {
                    paint_item(p, item, clip_area(QRect(screen.origin, canvas)));
                } else {
                    paint_as_path(p, item);
                }
            }
            ASSERT_EQ(image_difference(fast, plain).text(), "") << what;
        }
    }
}

}  // namespace
}  // namespace render
