#include "render/raster/line_joint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <string>
#include <vector>

#include "app/codes.h"
#include "render/coverage/segment_joint.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/surface_paint.h"
#include "test_support/pixel_ratios.h"

namespace render {
namespace {

// A freehand line as the left button's motions draw it: one segment from each point to the
// next, each an item of its own.
void draw_freehand(canvas::Surface& s, const std::vector<canvas::Point>& points, int width) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        const canvas::Point segment[] = {points[i - 1], points[i]};
        s.create_line(segment, {.outline = "blue", .width = width});
    }
}

QImage painted(const canvas::Surface& s, QSize canvas, qreal ratio) {
    QImage image((QSizeF(canvas) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    paint_every_item(p, s, QRect(QPoint(0, 0), canvas), Qt::white);
    return image;
}

// How much of each device pixel the same line covers as one shape: its bands, and at each
// bend of up to an eighth of a turn the triangle that fills the wedge between their ends, as
// a bevelled joint does, filled at eight times the resolution and averaged down, from 0 to
// 255.
std::vector<int> as_one_shape(const std::vector<canvas::Point>& points, int width, QSize canvas,
                              qreal ratio) {
    constexpr int kFiner = 8;
    const QSize device = (QSizeF(canvas) * ratio).toSize();
    QImage fine(device * kFiner, QImage::Format_Grayscale8);
    fine.fill(0);
    {
        QPainter p(&fine);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(ratio * kFiner, ratio * kFiner);
        p.translate(kPixelCentre, kPixelCentre);
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const std::array<QPointF, 4> c = segment_band(points[i - 1], points[i], width);
            shape.addPolygon(QPolygonF({c[0], c[1], c[2], c[3], c[0]}));
            if (i + 1 < points.size()) {
                if (const auto bevel =
                        canvas::joint_corners(points[i - 1], points[i], points[i + 1], width)) {
                    QPolygonF triangle;
                    for (const auto& [x, y] : *bevel)
                        triangle << QPointF(x, y);
                    triangle << triangle.front();
                    shape.addPolygon(triangle);
                }
            }
        }
        p.fillPath(shape, Qt::white);
    }
    std::vector<int> share(std::size_t(device.width()) * std::size_t(device.height()));
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            int sum = 0;
            for (int fy = 0; fy < kFiner; ++fy) {
                const uchar* line = fine.constScanLine(y * kFiner + fy) + x * kFiner;
                for (int fx = 0; fx < kFiner; ++fx)
                    sum += line[fx];
            }
            share[std::size_t(y) * std::size_t(device.width()) + std::size_t(x)] =
                (sum + kFiner * kFiner / 2) / (kFiner * kFiner);
        }
    }
    return share;
}

// How much of blue over white a pixel shows, from 0 to 255.
int blue_share(QRgb pixel) {
    return 255 - qRed(pixel);
}

const int kWidths[] = {3, 5, 8, 10};

// Straight runs of motions 1 to 7 pixels apart in several directions, the steps of a slow
// and a quick hand: inside the band, leaving out the antialiased pixels along its two sides
// and its two ends, every pixel is the line's colour exactly.
TEST(LineJoint, AStraightFreehandLineIsOneSolidBand) {
    const canvas::Point steps[] = {{1, 0}, {0, 1}, {-1, 0}, {1, 1}, {2, 1}, {-1, 3}, {3, -2}};
    const QSize canvas(120, 120);
    const canvas::Point start{60, 60};
    for (const PixelRatio& screen : kPixelRatios) {
        for (const int width : kWidths) {
            for (const canvas::Point step : steps) {
                SCOPED_TRACE(std::string(screen.name) + ", width " + std::to_string(width) +
                             ", step " + std::to_string(step.x) + "," + std::to_string(step.y));
                std::vector<canvas::Point> points = {{start.x - 6 * step.x, start.y - 6 * step.y}};
                for (int k = 0; points.size() < 12; ++k) {
                    const int n = 1 + k % 3;  // motions one, two or three steps apart
                    const canvas::Point last = points.back();
                    points.push_back({last.x + n * step.x, last.y + n * step.y});
                }
                canvas::Surface s;
                draw_freehand(s, points, width);
                const QImage image = painted(s, canvas, screen.ratio);
                // The line through the band's middle, in device pixels.
                const double r = screen.ratio, c = kPixelCentre;
                const double ax = (points.front().x + c) * r, ay = (points.front().y + c) * r;
                const double bx = (points.back().x + c) * r, by = (points.back().y + c) * r;
                const double length = std::hypot(bx - ax, by - ay);
                const double ux = (bx - ax) / length, uy = (by - ay) / length;
                const double half = width / 2.0 * r;
                // A pixel lies wholly inside the band when its centre does, by at least half
                // its square's reach across the line and along it.
                const double reach_across = (std::abs(ux) + std::abs(uy)) / 2;
                int inside = 0, wrong = 0;
                QPoint first_wrong;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                        const double along = px * ux + py * uy, across = py * ux - px * uy;
                        if (std::abs(across) > half - reach_across || along < reach_across ||
                            along > length - reach_across)
                            continue;
                        ++inside;
                        if (image.pixel(x, y) != qRgb(0, 0, 255)) {
                            if (wrong++ == 0) first_wrong = {x, y};
                        }
                    }
                }
                if (wrong)
                    image.save(QString("/tmp/lj_%1_%2_%3_%4.png")
                                   .arg(screen.ratio)
                                   .arg(width)
                                   .arg(step.x)
                                   .arg(step.y));
                if (wrong) {
                    for (std::size_t i = 1; i < points.size(); ++i)
                        std::printf("(%d,%d) ", points[i].x, points[i].y);
                    std::printf("\n");
                }
                EXPECT_GT(inside, 0);
                EXPECT_EQ(wrong, 0) << "first at " << first_wrong.x() << "," << first_wrong.y()
                                    << ": " << std::hex << image.pixel(first_wrong);
            }
        }
    }
}

// Bends gentle and sharp, both ways, each curve turning less than a half circle so that it
// never comes back over itself: no pixel is lighter than the share that the same line as one
// shape covers, but for the rasteriser's rounding of the bands' edges.
TEST(LineJoint, ACurvedFreehandLineIsNowhereLighterThanOneShape) {
    const QSize canvas(140, 140);
    // Qt's rasteriser takes a slanted edge's cover of a pixel to within some 2 % of its area,
    // where the one shape is worked out at eight times the resolution.
    constexpr int kLevels = 6;
    for (const PixelRatio& screen : kPixelRatios) {
        for (const int width : kWidths) {
            for (const double turn : {0.08, 0.3, -0.6, 1.2}) {
                SCOPED_TRACE(std::string(screen.name) + ", width " + std::to_string(width) +
                             ", turn " + std::to_string(turn));
                // Motions as far apart as the band is wide, so that only neighbours meet.
                const double step = width + 1;
                std::vector<canvas::Point> points;
                double x = 20, y = 70, heading = 0;
                for (int i = 0; i < 24 && std::abs(heading) < 2.8; ++i) {
                    points.push_back(
                        {canvas::Coord(std::lround(x)), canvas::Coord(std::lround(y))});
                    x += step * std::cos(heading);
                    y += step * std::sin(heading);
                    heading += turn;
                }
                canvas::Surface s;
                draw_freehand(s, points, width);
                const QImage image = painted(s, canvas, screen.ratio);
                const std::vector<int> whole = as_one_shape(points, width, canvas, screen.ratio);
                int lighter = 0;
                QPoint first;
                for (int py = 0; py < image.height(); ++py) {
                    for (int px = 0; px < image.width(); ++px) {
                        const int truth =
                            whole[std::size_t(py) * std::size_t(image.width()) + std::size_t(px)];
                        if (blue_share(image.pixel(px, py)) + kLevels < truth && lighter++ == 0)
                            first = {px, py};
                    }
                }
                EXPECT_EQ(lighter, 0) << "first at " << first.x() << "," << first.y() << ": "
                                      << blue_share(image.pixel(first)) << " against "
                                      << whole[std::size_t(first.y()) * std::size_t(image.width()) +
                                               std::size_t(first.x())];
            }
        }
    }
}

// A stretch moved away from the rest of its line, or raised above it, no longer meets the
// rest: each of the three pieces shows its own flat ends, as if drawn alone, while the
// stretch keeps its own joint.
TEST(LineJoint, AStretchMovedOrRaisedShowsItsOwnEnds) {
    const std::vector<canvas::Point> points = {{20, 40}, {30, 40}, {40, 40}, {50, 40}, {60, 40}};
    const QSize canvas(100, 100);
    struct Case {
        const char* name;
        std::int64_t dy;  // the stretch's move
    };
    for (const Case c : {Case{"moved", 30}, Case{"raised", 0}}) {
        SCOPED_TRACE(c.name);
        canvas::Surface s;
        draw_freehand(s, points, 10);
        // The second and third of the four segments, from 30 to 50.
        s.add_tag(2, kMovingGroup);
        s.add_tag(3, kMovingGroup);
        s.raise(kMovingGroup);
        s.move(kMovingGroup, 0, c.dy);
        // The pieces drawn on surfaces of their own, multiplied together: blue over white
        // leaves in the red channel what blending each piece over the others leaves.
        const std::vector<std::vector<canvas::Point>> pieces = {
            {{20, 40}, {30, 40}},
            {{30, 40 + int(c.dy)}, {40, 40 + int(c.dy)}, {50, 40 + int(c.dy)}},
            {{50, 40}, {60, 40}}};
        QImage alone(canvas, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter p(&alone);
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            for (const std::vector<canvas::Point>& piece : pieces) {
                canvas::Surface one;
                draw_freehand(one, piece, 10);
                p.drawImage(0, 0, painted(one, canvas, 1));
            }
        }
        const QImage image = painted(s, canvas, 1);
        int differ = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x)
                differ += std::abs(qRed(image.pixel(x, y)) - qRed(alone.pixel(x, y))) > 1;
        }
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
}  // namespace render
