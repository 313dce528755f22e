#include "render/raster/clip_area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support/polygon_area.h"
namespace render {
namespace {

bool within(const QPolygonF& p, const QRectF& r) {
    for (const QPointF& q : p) {
        if (q.x() < r.left() - 1e-9 || q.x() > r.right() + 1e-9 || q.y() < r.top() - 1e-9 ||
            q.y() > r.bottom() + 1e-9)
            return false;
    }
    return true;
}

// The clip area lies the margin beyond the canvas's pixels, whose centres are the integer
// points, on every side.
TEST(ClipArea, LiesTheMarginBeyondTheCanvas) {
    const QRectF clip = clip_area(QRect(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(clip.left(), -0.5 - kClipMargin);
    EXPECT_DOUBLE_EQ(clip.top(), -0.5 - kClipMargin);
    EXPECT_DOUBLE_EQ(clip.right(), 199.5 + kClipMargin);
    EXPECT_DOUBLE_EQ(clip.bottom(), 99.5 + kClipMargin);
    EXPECT_TRUE(within_clip(QRectF(-100, -100, 400, 300), clip));
    EXPECT_FALSE(within_clip(QRectF(-100, -100, 4000, 300), clip));
}

// A convex polygon cut to a rectangle keeps the part inside, and its area: one wholly inside
// stays as it was, one wholly outside is gone, and one across a corner keeps what lies in.
TEST(ClipArea, CutsAPolygonToTheRectangle) {
    const QRectF r(0, 0, 100, 50);
    const QPolygonF inside({QPointF(10, 10), QPointF(40, 10), QPointF(40, 30), QPointF(10, 30)});
    EXPECT_EQ(cut_to(inside, r), inside);
    EXPECT_TRUE(cut_to(inside.translated(500, 0), r).isEmpty());
    // A square of side 40 centred on the rectangle's bottom-right corner keeps a quarter.
    const QPolygonF corner({QPointF(80, 30), QPointF(120, 30), QPointF(120, 70), QPointF(80, 70)});
    const QPolygonF cut = cut_to(corner, r);
    EXPECT_TRUE(within(cut, r));
    EXPECT_NEAR(polygon_area(cut), 400, 1e-6);
    // A long band of a stroke from far off to far off keeps the part across the rectangle.
    const QPolygonF band(
        {QPointF(-1e6, 20), QPointF(1e6, 20), QPointF(1e6, 23), QPointF(-1e6, 23)});
    EXPECT_NEAR(polygon_area(cut_to(band, r)), 300, 1e-3);
}

// An ellipse far larger than the canvas comes out as few points, all within the clip area, and
// where it crosses the area it follows the curve within the tolerance.
TEST(ClipArea, AHugeEllipseFollowsItsCurveWhereItShows) {
    const QRectF clip = clip_area(QRect(0, 0, 200, 150));
    const double a = 5000, b = 3000;
    const QPointF centre(100 - a, 75);  // the rightmost point lies in the canvas's middle
    const QPolygonF p = ellipse_in_clip(centre, a, b, clip);
    ASSERT_GE(p.size(), 3);
    EXPECT_LT(p.size(), 2000);
    EXPECT_TRUE(within(p, clip));
    // Every chord whose middle lies in the clip area strays from the curve by no more than
    // the tolerance; the distance of a point near the curve is how far the ellipse's
    // equation is off, over its gradient.
    const double tolerance = 0.05;
    auto distance = [&](QPointF q) {
        const double x = q.x() - centre.x(), y = q.y() - centre.y();
        const double f = std::sqrt(x * x / (a * a) + y * y / (b * b));
        const double gradient = std::sqrt(x * x / (a * a * a * a) + y * y / (b * b * b * b)) / f;
        return (1 - f) / gradient;
    };
    int chords = 0;
    for (qsizetype i = 0; i + 1 < p.size(); ++i) {
        const QPointF middle = (p[i] + p[i + 1]) / 2;
        if (!clip.adjusted(1, 1, -1, -1).contains(middle) ||
            !clip.adjusted(1, 1, -1, -1).contains(p[i]) ||
            !clip.adjusted(1, 1, -1, -1).contains(p[i + 1]))
            continue;
        EXPECT_NEAR(distance(p[i]), 0, 1e-6);
        EXPECT_LE(distance(middle), tolerance + 1e-6) << middle.x() << "," << middle.y();
        EXPECT_GE(distance(middle), 0) << "a chord lies inside the curve";
        ++chords;
    }
    EXPECT_GT(chords, 10);
    // Chords stay inside the curve, so the polygon keeps within what the ellipse covers.
    const QPolygonF small = ellipse_in_clip(QPointF(100, 75), 40, 20, clip);
    EXPECT_NEAR(polygon_area(small), M_PI * 40 * 20, M_PI * 40 * 20 * 0.01);
}

}  // namespace
}  // namespace render
