/*
 * Checks the plane geometry behind hit-testing: whether a drawn shape lies within a given distance
 * of a point, whether it shares area with a box, what its bounding box is, and how far a point is
 * from an ellipse's curve. Small builders make a Fixture, whose shape() is handed to the function
 * under test. Two tables of named cases pin down borders to half a pixel, and a few plain tests
 * check exact boxes. The last two tests use seeded random input: one compares the ellipse distance
 * with a sampled curve, the other holds the distance test, the overlap test and the bounds against
 * each other.
 */
#include "canvas/geometry.h"

#include "test_support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace canvas {
namespace {

// Keeps a shape's points in its own vector, so that a table row can hold a whole shape by value.
// The tests pass shape() straight to the function under test, while the fixture and its points are
// still alive.
struct Fixture {
    Kind kind;
    std::vector<Point> points;
    // The full width of the band, half of it on each side of the edge or axis: width 3 on an edge
    // at x = 10 covers 8.5 to 11.5.
    double width;
    bool filled;
    // These default to 0 so that the builders of the other kinds can leave them out.
    double text_w = 0, text_h = 0;

    Shape shape() const { return {kind, points, width, filled, text_w, text_h}; }
};

// The corners go in as given. The tables write the smaller one first, and the random test sorts
// its corners before it calls this.
Fixture rect(Point a, Point b, double w, bool filled) {
    return {Kind::rectangle, {a, b}, w, filled};
}
Fixture ellipse(Point a, Point b, double w, bool filled) {
    return {Kind::ellipse, {a, b}, w, filled};
}
// A single segment is a list of two points and a polyline a longer one. A line has no inside to
// fill, so filled is false.
Fixture line(std::vector<Point> pts, double w) {
    return {Kind::line, std::move(pts), w, false};
}
// The point is the centre of the text's box, not a corner: {100, 50} with 80 by 20 covers x 60 to
// 140 and y 40 to 60.
Fixture text(Point c, double w, double h) {
    return {Kind::text, {c}, 0, false, w, h};
}

// A point is "near" when the drawn area lies within one pixel of it.
struct NearCase {
    const char* what;
    Fixture shape;
    double x, y;
    bool near;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const NearCase& c, std::ostream* os) {
    *os << c.what;
}

class NearTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearTest, WithinOnePixel) {
    const NearCase& c = GetParam();
    // The limit itself counts as near: at x = 5 the 8-pixel band that starts at 6 is exactly 1
    // away, and the answer is true. For the diagonal from (0,0) to (30,40), point (13,22) is
    // |30*22 - 40*13| / 50 = 2.8 from the axis, less the half width 2 gives 0.8. A shape with no
    // drawn area is near nothing, even at distance 0.
    EXPECT_EQ(within(c.shape.shape(), c.x, c.y, 1.0), c.near) << c.what;
}

// Rectangle (10,10)-(100,60): a 3-px band spans 8.5..11.5 on its left edge, an 8-px band
// spans 6..14. The ellipse (0,0)-(100,60) has its centre at (50,30) and semi-axes 50, 30.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NearTest,
    ::testing::Values(
        NearCase{"hollow rect, centre", rect({10, 10}, {100, 60}, 3, false), 55, 35, false},
        NearCase{"filled rect, centre", rect({10, 10}, {100, 60}, 3, true), 55, 35, true},
        NearCase{"on the edge", rect({10, 10}, {100, 60}, 3, false), 10, 35, true},
        NearCase{"half a pixel inside the inner edge", rect({10, 10}, {100, 60}, 3, false), 12, 35,
                 true},
        NearCase{"1.5 inside the inner edge", rect({10, 10}, {100, 60}, 3, false), 13, 35, false},
        NearCase{"half a pixel outside", rect({10, 10}, {100, 60}, 3, false), 8, 35, true},
        NearCase{"1.5 outside", rect({10, 10}, {100, 60}, 3, false), 7, 35, false},
        NearCase{"outside a corner, 0.7 away", rect({10, 10}, {100, 60}, 3, false), 8, 8, true},
        NearCase{"outside a corner, 2.1 away", rect({10, 10}, {100, 60}, 3, false), 7, 7, false},
        NearCase{"8 px: exactly one outside", rect({10, 10}, {100, 60}, 8, false), 5, 35, true},
        NearCase{"8 px: two outside", rect({10, 10}, {100, 60}, 8, false), 4, 35, false},
        NearCase{"8 px: exactly one inside", rect({10, 10}, {100, 60}, 8, false), 15, 35, true},
        NearCase{"8 px: two inside", rect({10, 10}, {100, 60}, 8, false), 16, 35, false},
        NearCase{"band wider than the box is solid", rect({10, 10}, {14, 14}, 10, false), 12, 12,
                 true},
        NearCase{"hollow ellipse, centre", ellipse({0, 0}, {100, 60}, 3, false), 50, 30, false},
        NearCase{"filled ellipse, centre", ellipse({0, 0}, {100, 60}, 3, true), 50, 30, true},
        NearCase{"ellipse top edge", ellipse({0, 0}, {100, 60}, 3, false), 50, 0, true},
        NearCase{"half a pixel above the band", ellipse({0, 0}, {100, 60}, 3, false), 50, -2, true},
        NearCase{"1.5 above the band", ellipse({0, 0}, {100, 60}, 3, false), 50, -3, false},
        NearCase{"half a pixel inside the band", ellipse({0, 0}, {100, 60}, 3, false), 50, 2, true},
        NearCase{"1.5 inside the band", ellipse({0, 0}, {100, 60}, 3, false), 50, 3, false},
        NearCase{"right of the band", ellipse({0, 0}, {100, 60}, 3, false), 102, 30, true},
        NearCase{"1.5 right of the band", ellipse({0, 0}, {100, 60}, 3, false), 103, 30, false},
        NearCase{"box corner is far from an ellipse", ellipse({0, 0}, {100, 60}, 3, true), 2, 2,
                 false},
        NearCase{"box corner is inside a rectangle", rect({0, 0}, {100, 60}, 3, true), 2, 2, true},
        NearCase{"beside a segment", line({{10, 10}, {50, 10}}, 3), 30, 12, true},
        NearCase{"1.5 beside a segment", line({{10, 10}, {50, 10}}, 3), 30, 13, false},
        NearCase{"one before a butt end", line({{10, 10}, {50, 10}}, 3), 9, 10, true},
        NearCase{"two before a butt end", line({{10, 10}, {50, 10}}, 3), 8, 10, false},
        NearCase{"one past the far end", line({{10, 10}, {50, 10}}, 3), 51, 10, true},
        NearCase{"diagonally off a butt end", line({{10, 10}, {50, 10}}, 3), 9, 12, false},
        NearCase{"0.8 beside a diagonal", line({{0, 0}, {30, 40}}, 4), 13, 22, true},
        NearCase{"3 beside a diagonal", line({{0, 0}, {30, 40}}, 4), 11, 23, false},
        NearCase{"a segment of no length", line({{5, 5}, {5, 5}}, 3), 5, 5, false},
        NearCase{"line of no width", line({{0, 0}, {10, 0}}, 0), 5, 0, false},
        NearCase{"second segment of a polyline", line({{0, 0}, {20, 0}, {20, 20}}, 2), 20, 10,
                 true},
        NearCase{"inside a polyline's bend", line({{0, 0}, {20, 0}, {20, 20}}, 2), 10, 10, false},
        NearCase{"text box", text({100, 50}, 80, 20), 100, 50, true},
        NearCase{"one left of a text box", text({100, 50}, 80, 20), 59, 50, true},
        NearCase{"two left of a text box", text({100, 50}, 80, 20), 58, 50, false},
        NearCase{"empty text", text({100, 50}, 0, 20), 100, 50, false}),
    CaseName());

// The pick square is a box of 5 by 5 starting at the pointer.
struct OverlapCase {
    const char* what;
    Fixture shape;
    Point at;
    bool overlaps;
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.what;
}

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapTest, PickSquare) {
    const OverlapCase& c = GetParam();
    // The far corner is passed first, so each case also relies on box_from_corners putting the
    // corners in order.
    const Box square = box_from_corners(c.at.x + 5, c.at.y + 5, c.at.x, c.at.y);
    EXPECT_EQ(overlaps(c.shape.shape(), square), c.overlaps) << c.what;
}

// Unlike the distance test, touching is not enough here: a square from x = 1 to 6 only meets the
// 8-pixel band that starts at 6, while one from 2 to 7 shares a strip with it. In the hollow
// ellipse the inner semi-axes are 48.5 and 28.5. The square at (48,2) has its farthest corner 3
// and 28 from the centre, and (3/48.5)² + (28/28.5)² is about 0.97, still in the hole; one pixel
// higher the sum is about 1.04, in the band.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlapTest,
    ::testing::Values(
        OverlapCase{"inside a hollow rect", rect({10, 10}, {100, 60}, 3, false), {50, 30}, false},
        OverlapCase{"inside a filled rect", rect({10, 10}, {100, 60}, 3, true), {50, 30}, true},
        OverlapCase{"reaching half a pixel into the band",
                    rect({10, 10}, {100, 60}, 3, false),
                    {11, 30},
                    true},
        OverlapCase{
            "just inside the inner edge", rect({10, 10}, {100, 60}, 3, false), {12, 30}, false},
        OverlapCase{"left of the band", rect({10, 10}, {100, 60}, 3, false), {3, 30}, false},
        OverlapCase{
            "reaching the band from the left", rect({10, 10}, {100, 60}, 3, false), {4, 30}, true},
        OverlapCase{
            "touching the outer edge only", rect({10, 10}, {100, 60}, 8, false), {1, 30}, false},
        OverlapCase{
            "one pixel across the outer edge", rect({10, 10}, {100, 60}, 8, false), {2, 30}, true},
        OverlapCase{
            "touching the inner edge only", rect({10, 10}, {100, 60}, 8, false), {14, 30}, false},
        OverlapCase{
            "one pixel across the inner edge", rect({10, 10}, {100, 60}, 8, false), {13, 30}, true},
        OverlapCase{
            "square bigger than the hole", rect({10, 10}, {13, 13}, 3, false), {9, 9}, true},
        OverlapCase{
            "inside a hollow ellipse", ellipse({0, 0}, {100, 60}, 3, false), {48, 28}, false},
        OverlapCase{"inside a filled ellipse", ellipse({0, 0}, {100, 60}, 3, true), {48, 28}, true},
        OverlapCase{"box corner misses a filled ellipse",
                    ellipse({0, 0}, {100, 60}, 3, true),
                    {0, 0},
                    false},
        OverlapCase{
            "box corner hits a filled rect", rect({0, 0}, {100, 60}, 3, true), {0, 0}, true},
        OverlapCase{"all corners inside the inner ellipse",
                    ellipse({0, 0}, {100, 60}, 3, false),
                    {48, 2},
                    false},
        OverlapCase{"one corner out of the inner ellipse",
                    ellipse({0, 0}, {100, 60}, 3, false),
                    {48, 1},
                    true},
        OverlapCase{
            "across the top of the band", ellipse({0, 0}, {100, 60}, 3, false), {48, -4}, true},
        OverlapCase{"above the band", ellipse({0, 0}, {100, 60}, 3, false), {48, -7}, false},
        OverlapCase{"across a segment's band", line({{10, 10}, {50, 10}}, 3), {30, 11}, true},
        OverlapCase{"below a segment's band", line({{10, 10}, {50, 10}}, 3), {30, 12}, false},
        OverlapCase{"touching a butt end", line({{10, 10}, {50, 10}}, 3), {50, 8}, false},
        OverlapCase{"across a butt end", line({{10, 10}, {50, 10}}, 3), {49, 8}, true},
        OverlapCase{"square on a diagonal's axis", line({{0, 0}, {30, 40}}, 3), {13, 18}, true},
        // The square's nearest corner (6, 5) is 0.7 from the diagonal's axis, beyond its
        // half width of 0.5, although the band's bounding box covers the square.
        OverlapCase{"square beside a thin diagonal", line({{0, 0}, {40, 40}}, 1), {6, 0}, false},
        OverlapCase{"square across a thin diagonal", line({{0, 0}, {40, 40}}, 1), {4, 0}, true},
        OverlapCase{"a segment of no length", line({{5, 5}, {5, 5}}, 3), {3, 3}, false},
        OverlapCase{"text box", text({100, 50}, 80, 20), {120, 45}, true},
        OverlapCase{"touching a text box", text({100, 50}, 80, 20), {140, 45}, false},
        OverlapCase{"across a text box's edge", text({100, 50}, 80, 20), {139, 45}, true}),
    CaseName());

TEST(Geometry, BoundsCoverTheOuterEdge) {
    EXPECT_EQ(bounds(rect({10, 10}, {100, 60}, 3, false).shape()), (Box{8.5, 8.5, 101.5, 61.5}));
    EXPECT_EQ(bounds(ellipse({0, 0}, {100, 60}, 8, true).shape()), (Box{-4, -4, 104, 64}));
    // The ends are cut square at the end points, so the half width widens the box across the
    // segment but not along it.
    EXPECT_EQ(bounds(line({{10, 10}, {50, 10}}, 3).shape()), (Box{10, 8.5, 50, 11.5}));
    EXPECT_EQ(bounds(text({100, 50}, 80, 20).shape()), (Box{60, 40, 140, 60}));
    // Shapes that draw nothing, a segment of no length or a hollow outline of no width, must give
    // an empty box.
    EXPECT_TRUE(bounds(line({{5, 5}, {5, 5}}, 3).shape()).empty());
    EXPECT_TRUE(bounds(rect({0, 0}, {9, 9}, 0, false).shape()).empty());
    const Box diag = bounds(line({{0, 0}, {30, 40}}, 10).shape());
    EXPECT_NEAR(diag.x0, -4, 1e-9);  // the band's corner at (0,0) + 5 * (-0.8, 0.6)
    // The same offset at the other end: (30,40) + 5 * (-0.8, 0.6) = (26, 43). The direction comes
    // from a division by the length, hence the tolerance, while the halves above are exact in a
    // double.
    EXPECT_NEAR(diag.y1, 43, 1e-9);
}

TEST(Geometry, BoxFromCornersOrdersThem) {
    EXPECT_EQ(box_from_corners(105, 105, 100, 100), (Box{100, 100, 105, 105}));
    // Here x is already in order and y is not, so each axis must be sorted on its own.
    EXPECT_EQ(box_from_corners(1, 9, 7, 3), (Box{1, 3, 7, 9}));
}

// The bisection must agree with a dense walk along the curve, for round and flat ellipses
// and for points inside, outside and on the axes.
TEST(Geometry, EllipseDistanceMatchesSampledCurve) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-150, 150);
    // Semi-axes, in both orientations: wide, tall, a circle and two very flat curves.
    const double axes[][2] = {{50, 30}, {30, 50}, {40, 40}, {100, 2}, {3, 70}};
    for (const auto& ax : axes) {
        std::vector<std::pair<double, double>> curve;
        // Neighbouring samples lie at most 2π * 100 / 200000, about 0.0031, apart on the longest
        // axis. The nearest sample is thus at most about 0.0016 too far, which fits the tolerance
        // of 2e-3. A semi-axis much longer than 100 needs more samples.
        for (int i = 0; i < 200000; ++i) {
            const double t = 2 * std::numbers::pi * i / 200000;
            curve.push_back({ax[0] * std::cos(t), ax[1] * std::sin(t)});
        }
        // The centre, a point 3 beyond the end of one axis, one 2 beyond the end of the other, and
        // one on an axis just off the centre. For 50 by 30 that last point is nearest to the curve
        // close to the top or bottom, not at the end of its own axis.
        std::vector<std::pair<double, double>> points = {
            {0, 0}, {ax[0] + 3, 0}, {0, -ax[1] - 2}, {1, 0}};
        for (int i = 0; i < 40; ++i)
            points.push_back({coord(rng), coord(rng)});
        for (const auto& [px, py] : points) {
            double best = 1e300;
            for (const auto& [cx, cy] : curve)
                best = std::min(best, std::hypot(px - cx, py - cy));
            // The distance carries no sign: the centre of the 50 by 30 ellipse must give 30, as an
            // inside point is compared with a plain length too.
            EXPECT_NEAR(distance_to_ellipse_curve(ax[0], ax[1], px, py), best, 2e-3)
                << ax[0] << "x" << ax[1] << " at " << px << "," << py;
        }
    }
}

// However the square lies, sharing area with it means some point of the square is within
// reach of the drawn area, which ties the two tests together.
TEST(Geometry, OverlapImpliesNearSquareCentre) {
    std::mt19937 rng(11);
    // Widths start at 0, so shapes without an outline are drawn as well, and the coordinates are
    // whole numbers, which makes exact touching common.
    std::uniform_int_distribution<int> c(-20, 120), w(0, 12), flag(0, 1);
    for (int i = 0; i < 20000; ++i) {
        const Point a{c(rng), c(rng)}, b{c(rng), c(rng)};
        // Sorting suits a rectangle or an ellipse, but would turn a line: (0,40) to (30,0) would
        // become (0,0) to (30,40), the other diagonal. The line below therefore takes a and b
        // unsorted.
        const Point lo{std::min(a.x, b.x), std::min(a.y, b.y)},
            hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        const int kind = i % 3;
        const Fixture f = kind == 0   ? rect(lo, hi, w(rng), flag(rng))
                          : kind == 1 ? ellipse(lo, hi, w(rng), flag(rng))
                                      : line({a, b}, w(rng));
        const Point p{c(rng), c(rng)};
        const Box square = box_from_corners(p.x, p.y, p.x + 5, p.y + 5);
        // The implication holds one way only. The disc around the centre, of radius about 3.54,
        // reaches beyond the sides of the square, so a shape can be near the centre without
        // overlapping. The 1e-9 absorbs rounding when just a corner is reached.
        if (overlaps(f.shape(), square)) {
            // Half the square's diagonal reaches every point of it from its centre.
            EXPECT_TRUE(within(f.shape(), p.x + 2.5, p.y + 2.5, 2.5 * std::sqrt(2.0) + 1e-9))
                << "case " << i;
        }
        // The bounds must hold the whole drawn area, so a square clear of them cannot overlap the
        // shape. Nothing is claimed the other way round: a square at the corner of an ellipse's
        // box meets the bounds and misses the ellipse.
        if (!bounds(f.shape()).intersects(square)) {
            EXPECT_FALSE(overlaps(f.shape(), square));
        }
    }
}

}  // namespace
}  // namespace canvas
