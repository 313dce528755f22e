#include "render/raster/line_pieces.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>

#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"
#include "render/raster/surface_paint.h"
#include "test_support/image_difference.h"

#include "test_support/pixel_ratios.h"
#include "test_support/polygon_area.h"
namespace render {
namespace {

// A long band comes out as pieces that hold all of its area between cuts on the boundaries
// of device pixels, across its longer side, the neighbours sharing their cut points to the
// last bit; a short band stays whole, and pieces outside what the painter sees are left out.
TEST(LinePieces, CutALongBandBetweenPixelsAndKeepItsArea) {
    const QRectF everywhere(-1e5, -1e5, 2e5, 2e5);
    const struct {
        const char* what;
        canvas::Point a, b;
        double width;
        bool along_x;
    } cases[] = {
        {"along an edge", {460, 218}, {1458, 215}, 3, true},
        {"from corner to corner", {462, 865}, {1459, 215}, 3, true},
        {"almost upright", {300, 100}, {310, 900}, 5, false},
        {"wide and leftwards", {900, 60}, {100, 50}, 20, true},
    };
    for (const auto& [screen, scale] : kPixelRatios) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + screen);
            const std::array<QPointF, 4> band = segment_band(c.a, c.b, c.width);
            const QPolygonF whole({band[0], band[1], band[2], band[3]});
            const std::vector<QPolygonF> pieces = band_pieces(band, everywhere, scale);
            ASSERT_GT(pieces.size(), 2u);
            double sum = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const QRectF b = pieces[i].boundingRect();
                // Each piece lies between two cuts, which fall on multiples of the piece
                // length in device pixels, where device pixels meet.
                const double lo = scale * ((c.along_x ? b.left() : b.top()) + kPixelCentre);
                const double hi = scale * ((c.along_x ? b.right() : b.bottom()) + kPixelCentre);
                const double cut = std::floor(lo / kPieceLength + 1e-9) * kPieceLength;
                EXPECT_LE(hi, cut + kPieceLength + 1e-9) << "piece " << i;
                sum += polygon_area(pieces[i]);
                if (i == 0) continue;
                // The cut points a piece shares with the one before it are the same points.
                int shared = 0;
                for (const QPointF& p : pieces[i]) {
                    for (const QPointF& q : pieces[i - 1])
                        shared += p == q;
                }
                EXPECT_EQ(shared, 2) << "piece " << i;
            }
            EXPECT_NEAR(sum, polygon_area(whole), 1e-6 * polygon_area(whole));
        }
    }
    const std::array<QPointF, 4> short_band = segment_band({10, 10}, {130, 50}, 3);
    ASSERT_EQ(band_pieces(short_band, everywhere).size(), 1u);
    EXPECT_EQ(band_pieces(short_band, everywhere)[0].size(), 4);
    // Only the pieces that meet a view of 100 pixels are kept.
    const std::array<QPointF, 4> band = segment_band({0, 20}, {2000, 20}, 3);
    EXPECT_LE(band_pieces(band, QRectF(500, 0, 100, 100)).size(), 3u);
}

// Qt fills a long band with its edges up to four levels off their exact cover, and the
// pieces' cut points, rounded to Qt's fixed point, add a level or two.
constexpr int kSeamLevels = 6;

// Long lines, in pieces, come out the same, pixel for pixel, on an image of the whole canvas
// and on images of small parts of it at any offset, as a repaint in strips or square by square
// paints them, on screens of every scale.
TEST(LinePieces, PaintTheSameOnAnyPartOfTheCanvas) {
    canvas::Surface s(measure_text);
    const canvas::Point lines[][2] = {{{460, 218}, {1458, 215}}, {{462, 865}, {1459, 215}},
                                      {{300, 100}, {310, 900}},  {{1800, 1000}, {100, 100}},
                                      {{900, 60}, {100, 50}},    {{-400, 300}, {2400, 320}}};
    int width = 1;
    for (const auto& l : lines) {
        s.create_line(l, {.outline = "blue", .width = width});
        width = width % 20 + 4;
    }
    const QRect canvas(0, 0, 1920, 1080);
    const std::vector<canvas::ItemRef> items = item_refs(s, s.stacking_order());
    for (const auto& [screen, scale] : kPixelRatios) {
        SCOPED_TRACE(screen);
        auto paint_on = [&](QImage& image, QPoint origin) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setWorldTransform(canvas_to_device(scale, origin));
            for (const canvas::ItemRef& item : items)
                paint_item(p, item, clip_area(canvas));
        };
        const QSize device = (QSizeF(canvas.size()) * scale).toSize();
        QImage whole(device, QImage::Format_RGB32);
        whole.fill(Qt::white);
        paint_on(whole, {});
        // No seam shows where the pieces meet: each pixel takes its cover from one piece, and
        // what the cut points' rounding to Qt's fixed point moves stays within a few levels of
        // the band filled whole, as Qt's own rounding along a long edge does.
        QImage bands(device, QImage::Format_RGB32);
        bands.fill(Qt::white);
        {
            QPainter p(&bands);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setWorldTransform(canvas_to_device(scale));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::blue);
            for (const canvas::ItemRef& item : items) {
                const std::array<QPointF, 4> c =
                    segment_band(item.points[0], item.points[1], item.width);
                p.drawPolygon(QPolygonF({c[0], c[1], c[2], c[3]}));
            }
        }
        EXPECT_EQ(image_difference(whole, bands, kSeamLevels).text(), "");
        for (const QSize part : {QSize(16, 16), QSize(37, 11), QSize(1003, 8), QSize(200, 300)}) {
            QImage parts(device, QImage::Format_RGB32);
            parts.fill(Qt::white);
            for (int y = 0; y < device.height(); y += part.height()) {
                for (int x = 0; x < device.width(); x += part.width()) {
                    QImage piece(part, QImage::Format_RGB32);
                    piece.fill(Qt::white);
                    paint_on(piece, {x, y});
                    QPainter(&parts).drawImage(QPoint(x, y), piece);
                }
            }
            EXPECT_EQ(image_difference(parts, whole).text(), "")
                << "parts of " << part.width() << "x" << part.height();
        }
    }
}

}  // namespace
}  // namespace render
