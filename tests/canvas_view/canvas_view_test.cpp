#include "canvas_view/canvas_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <utility>

#include "app/codes.h"
#include "render/compositor.h"
#include "render/raster/surface_paint.h"
#include "support/drawings/dense_drawing.h"
#include "test_support/image_difference.h"
#include "test_support/random_drawing.h"

namespace canvas_view {
namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kPink = qRgb(255, 192, 203);

QImage render(CanvasView& v) {
    QImage image = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// What the window shows once the repaints it asked for are done; a repaint can ask for
// another, which Qt takes in a second round. On a scaled screen Qt's offscreen platform grabs
// a window in its logical pixels only, so what the window shows is read from the image that
// its backing store flushes, in the screen's own pixels.
QImage shown(CanvasView& v) {
    QApplication::processEvents();
    QApplication::processEvents();
    if (v.devicePixelRatioF() != 1) {
        QImage flushed =
            static_cast<QImage*>(v.backingStore()->paintDevice())
                ->copy(QRect(QPoint(0, 0), (QSizeF(v.size()) * v.devicePixelRatioF()).toSize()))
                .convertToFormat(QImage::Format_RGB32);
        flushed.setDevicePixelRatio(1);
        return flushed;
    }
    return v.screen()->grabWindow(v.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// At the view's device pixel ratio, which QT_SCALE_FACTOR sets for the suites that run again
// on scaled screens.
QImage fresh_paint(const CanvasView& v) {
    const qreal ratio = v.devicePixelRatioF();
    QImage fresh((QSizeF(v.size()) * ratio).toSize(), QImage::Format_RGB32);
    fresh.setDevicePixelRatio(ratio);
    QPainter p(&fresh);
    render::paint_every_item(p, v.surface(), v.rect(), v.background());
    p.end();
    fresh.setDevicePixelRatio(1);
    return fresh;
}

class CanvasViewTest : public ::testing::Test {
  protected:
    CanvasView view{"white"};
    canvas::Surface& s = view.surface();

    void SetUp() override { view.setFixedSize(200, 150); }
};

// A 3-px outline on the edge y = 20 covers exactly the pixel rows 19, 20 and 21.
TEST_F(CanvasViewTest, OddOutlineLandsOnWholePixelRows) {
    s.create_rectangle({20, 20}, {100, 80}, {.outline = "blue", .width = 3});
    const QImage img = render(view);
    for (int y : {19, 20, 21, 79, 80, 81})
        EXPECT_EQ(img.pixel(60, y), kBlue) << "row " << y;
    for (int y : {18, 22, 78, 82})
        EXPECT_EQ(img.pixel(60, y), kWhite) << "row " << y;
    for (int x : {19, 20, 21, 99, 100, 101})
        EXPECT_EQ(img.pixel(x, 50), kBlue) << "column " << x;
    EXPECT_EQ(img.pixel(18, 50), kWhite);
    EXPECT_EQ(img.pixel(60, 50), kWhite);  // hollow
    EXPECT_EQ(img.pixel(19, 19), kBlue);   // square corners
}

TEST_F(CanvasViewTest, FilledShapesTakeTheirFill) {
    s.create_rectangle({20, 20}, {100, 80}, {.outline = "blue", .fill = "pink", .width = 3});
    s.create_ellipse({120, 20}, {180, 80}, {.outline = "blue", .fill = "pink", .width = 3});
    const QImage img = render(view);
    EXPECT_EQ(img.pixel(60, 50), kPink);
    EXPECT_EQ(img.pixel(22, 50), kPink);  // just inside the band
    EXPECT_EQ(img.pixel(150, 50), kPink);
    EXPECT_EQ(img.pixel(150, 20), kBlue);   // top of the ellipse
    EXPECT_EQ(img.pixel(121, 21), kWhite);  // the box's corner is outside the ellipse
}

TEST_F(CanvasViewTest, LinesAndTextsDraw) {
    const canvas::Point pts[] = {{10, 100}, {190, 100}};
    s.create_line(pts, {.outline = "blue", .width = 3});
    s.create_text({100, 40}, {.outline = "green", .font = "Arial 16 italic", .text = "Pour"});
    const QImage img = render(view);
    for (int y : {99, 100, 101})
        EXPECT_EQ(img.pixel(50, y), kBlue);
    EXPECT_EQ(img.pixel(50, 98), kWhite);
    EXPECT_EQ(img.pixel(9, 100), kWhite);  // butt end
    int green = 0;
    for (int y = 25; y < 55; ++y) {
        for (int x = 60; x < 140; ++x)
            green += qGreen(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 100;
    }
    EXPECT_GT(green, 20);
}

// The text's drawn area is its layout box in the font the view draws with; "Arial" finds a
// metric twin, so the box is about the width Arial would give.
TEST_F(CanvasViewTest, TextsMeasureInTheirFont) {
    const canvas::ItemId t = s.create_text(
        {260, 75}, {.font = "Arial 16 italic", .text = "Pour dessiner click gauche  souris"});
    const canvas::Box b = *s.bounds(t);
    EXPECT_NEAR((b.x0 + b.x1) / 2, 260, 0.5);
    EXPECT_NEAR((b.y0 + b.y1) / 2, 75, 0.5);
    EXPECT_GT(b.x1 - b.x0, 250);
    EXPECT_LT(b.x1 - b.x0, 420);
    EXPECT_GT(b.y1 - b.y0, 15);
}

// Shapes reaching a million pixels beyond the canvas are cut to the area around it before
// they are drawn; what shows of them is still exactly their drawn area.
TEST_F(CanvasViewTest, HugeShapesShowWhereTheyLie) {
    const int r = 1000000;
    // A circle whose curve crosses the canvas at (100, 75), a sixth of a turn from its
    // rightmost point, and a rectangle reaching far below and right.
    const int cx = 100 - int(r * std::cos(std::numbers::pi / 6)),
              cy = 75 - int(r * std::sin(std::numbers::pi / 6));
    s.create_ellipse({cx - r, cy - r}, {cx + r, cy + r},
                     {.outline = "blue", .fill = "pink", .width = 3});
    s.create_rectangle({150, 120}, {r, r}, {.outline = "blue", .fill = "pink", .width = 3});
    const QImage img = render(view);
    const canvas::Shape circle = s.item(1)->shape();
    int inside = 0, outside = 0;
    for (int y = 0; y < 120; y += 2) {
        for (int x = 0; x < 150; x += 2) {
            // Clear of the edge by more than a pixel and a half, the pixel shows the shape
            // exactly where it lies.
            if (canvas::distance_to_ellipse_curve(r + 1.5, r + 1.5, x - cx, y - cy) < 1.5) continue;
            const bool in = canvas::within(circle, x, y, 0);
            (in ? inside : outside)++;
            EXPECT_EQ(img.pixel(x, y) != kWhite, in) << x << "," << y;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
    EXPECT_EQ(img.pixel(199, 149), kPink);
    EXPECT_EQ(img.pixel(150, 130), kBlue);
}

// What the view shows after a series of changes, each repainting only what it touched,
// must equal a fresh paint of the whole surface: no trace of old places is left.
TEST_F(CanvasViewTest, PartialRepaintsLeaveNoTrace) {
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const canvas::ItemId r =
        s.create_rectangle({20, 20}, {60, 60}, {.outline = "blue", .width = 8});
    s.create_ellipse({50, 50}, {120, 100}, {.fill = "pink", .width = 5});
    QApplication::processEvents();
    const canvas::Point corners[] = {{90, 10}, {150, 40}};
    s.set_coords(r, corners);
    s.add_tag_overlapping(kMovingGroup, {52, 52}, {57, 57});
    s.raise(kMovingGroup);
    s.move(kMovingGroup, 13, -7);
    s.restyle(r, {.width = 3});
    EXPECT_EQ(shown(view), render(view));
    s.delete_all();
    QImage blank((QSizeF(view.size()) * view.devicePixelRatioF()).toSize(), QImage::Format_RGB32);
    blank.fill(kWhite);
    EXPECT_EQ(shown(view), blank);
}

// In the program's window the view lies below the menu bar, so the painter of its paints
// shifts by the bar's height onto the window's image. A long stroke that the view draws
// straight onto that image, as the one a gesture is reshaping, shows whole to the view's
// bottom edge, the pieces that it is filled in included.
TEST(CanvasViewInAWindow, AStrokeDrawnOnTheWindowShowsWholeBelowTheBar) {
    QWidget window;
    window.setFixedSize(300, 280);
    CanvasView view("white", &window);
    view.setGeometry(0, 30, 300, 250);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    canvas::Surface& s = view.surface();
    const canvas::Point first[] = {{20, 20}, {40, 20}};
    const canvas::ItemId line = s.create_line(first, {.outline = "blue", .width = 5});
    QApplication::processEvents();
    // Reshaped, the line is drawn onto the window's image at each paint: upright, from the
    // top to the bottom edge, and across, both long enough to be filled in pieces.
    for (const auto& [from, to] : {std::pair{canvas::Point{150, 5}, canvas::Point{150, 245}},
                                   {canvas::Point{5, 240}, canvas::Point{295, 200}}}) {
        const canvas::Point points[] = {from, to};
        s.set_coords(line, points);
        QApplication::processEvents();
        QApplication::processEvents();
        const qreal ratio = view.devicePixelRatioF();
        const QImage flushed = *static_cast<QImage*>(window.backingStore()->paintDevice());
        QImage now =
            flushed.copy(QRectF(QPointF(view.pos()) * ratio, QSizeF(view.size()) * ratio).toRect())
                .convertToFormat(QImage::Format_RGB32);
        now.setDevicePixelRatio(1);
        EXPECT_EQ(image_difference(now, fresh_paint(view)).text(), "")
            << "to " << to.x << "," << to.y;
    }
}

// The view composes what lies below the top items once and draws the top over it; after
// any series of changes, what it shows equals a fresh paint of the whole surface.
TEST(CanvasViewCache, ShowsWhatAFreshPaintShows) {
    CanvasView view("white");
    view.setFixedSize(240, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    canvas::Surface& s = view.surface();
    RandomDrawing drawing(5);
    const QRect area(QPoint(-20, -20), QPoint(260, 220));
    const DrawingMix one{.area = area,
                         .strokes = 5,
                         .stroke_reach = 9,
                         .shape_reach = 280,
                         .widest = 10,
                         .text_every = 20};
    for (int step = 0; step < 400; ++step) {
        drawing.edit(s, one);
        if (step % 2 == 0) QApplication::processEvents();
        if (step % 20 == 19) {
            const QImage now = shown(view);
            const ImageDifference d = image_difference(now, fresh_paint(view), kCulledLevels);
            if (!d.text().empty()) FAIL() << "step " << step << ": " << d;
        }
    }
}

// A drawing of thousands of items is composed by threads in strips, and raising a group
// over much of it composes large parts again; the view still shows what one painter paints,
// within what culling leaves.
TEST(CanvasViewCache, ALargeDrawingShowsWhatAFreshPaintShows) {
    CanvasView view("white");
    view.setFixedSize(400, 300);
    canvas::Surface& s = view.surface();
    RandomDrawing(8).add(s, 5000,
                         {.area = QRect(QPoint(-20, -20), QPoint(420, 320)),
                          .strokes = 9,
                          .shape_reach = 80,
                          .text_every = 0});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");
    s.add_tag_overlapping(kMovingGroup, {40, 40}, {360, 260});
    s.raise(kMovingGroup);
    s.move(kMovingGroup, 7, -5);
    s.remove_tag(kMovingGroup);
    view.compositor().drag_rested();
    EXPECT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");
}

bool dragging(const CanvasView& view) {
    return view.compositor().mode() == render::Compositor::Mode::dragging;
}

// A large dragged group is drawn once into a layer that each repaint shifts. It rounds the
// rims of antialiased shapes by a step or two of a colour, but leaves no trace, and once
// the drag rests the view shows what a fresh paint shows, within what culling leaves.
TEST(CanvasViewDrag, ALargeGroupMovesThroughALayerAndRestsAsAFreshPaint) {
    CanvasView view("white");
    view.setFixedSize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    canvas::Surface& s = view.surface();
    RandomDrawing drawing(11);
    const DrawingMix scatter{.area = QRect(0, 0, 381, 281),
                             .strokes = 3,
                             .stroke_reach = 9,
                             .shape_reach = 60,
                             .widest = 10,
                             .text_every = 0};
    drawing.add(s, 150, scatter);
    const canvas::ItemId first = s.next_id();
    drawing.add(s, 200, scatter);
    for (int i = 0; i < 6; ++i)
        s.create_text(drawing.point(QRect(QPoint(20, 20), QPoint(380, 280))),
                      {.outline = "green", .font = "Arial 16 italic", .text = "Pour dessiner"});
    const canvas::ItemId end = s.next_id();
    // The shape drawn last, which the group is raised above.
    s.create_rectangle({30, 30}, {300, 200}, {.outline = "blue", .width = 5});
    for (canvas::ItemId id = first; id < end; ++id)
        s.add_tag(id, id % 2 ? kMovingGroup : "half");
    s.add_tag_overlapping(kMovingGroup, {0, 0}, {20, 20});
    s.raise(kMovingGroup);
    s.raise("half");
    for (canvas::ItemId id = first; id < end; ++id)
        s.add_tag(id, kMovingGroup);
    ASSERT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");

    // Far enough to draw the layer afresh on the way, and back past where it started.
    for (const auto& [dx, dy] :
         {std::pair{7, -3}, {9, 4}, {40, 30}, {60, 50}, {70, 10}, {-100, -90}, {-120, -40}}) {
        s.move(kMovingGroup, dx, dy);
        const QImage now = shown(view);
        EXPECT_TRUE(dragging(view));
        const ImageDifference d = image_difference(now, fresh_paint(view));
        EXPECT_LE(d.worst, 3) << "after (" << dx << ", " << dy << "): " << d;
    }
    view.compositor().drag_rested();
    EXPECT_FALSE(dragging(view));
    EXPECT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");

    // When items of the layer move apart, the layer is drawn afresh where they now stand.
    s.move(kMovingGroup, 5, 5);
    shown(view);
    ASSERT_TRUE(dragging(view));
    s.move("half", -8, 3);
    const ImageDifference apart = image_difference(shown(view), fresh_paint(view));
    EXPECT_LE(apart.worst, 3) << apart;
    EXPECT_TRUE(dragging(view));

    // A pause ends the layer by itself: the widget tells the compositor of the rest.
    s.move(kMovingGroup, 3, 2);
    shown(view);
    ASSERT_TRUE(dragging(view));
    QTest::qWait(400);
    EXPECT_EQ(view.compositor().mode(), render::Compositor::Mode::rested);
    EXPECT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");
}

// While nothing else happens after a press, the view composes all that the raised group
// hides, so that the drag's first motion has nothing of it left to compose.
TEST(CanvasViewDrag, IdleTimeComposesWhatARaisedGroupHides) {
    CanvasView view("white");
    view.setFixedSize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    canvas::Surface& s = view.surface();
    const std::vector<canvas::Point> pile = criss_cross(6000, {10, 10}, {390, 290});
    for (std::size_t i = 1; i < pile.size(); ++i) {
        const canvas::Point stroke[] = {pile[i - 1], pile[i]};
        s.create_line(stroke, {.outline = i % 2 ? "blue" : "green", .width = 3});
    }
    shown(view);
    s.add_tag_overlapping(kMovingGroup, {192, 142}, {208, 158});
    s.raise(kMovingGroup);
    ASSERT_GE(s.with_tag(kMovingGroup).size(), 64u) << "a group large enough for a layer";
    const std::uint64_t idle_before = view.compositor().idle_work().pixels_composed;
    for (QDeadlineTimer limit(5000); view.compositor().damaged() && !limit.hasExpired();)
        QApplication::processEvents();
    ASSERT_FALSE(view.compositor().damaged());
    EXPECT_GT(view.compositor().idle_work().pixels_composed, idle_before);
    const std::uint64_t composed = view.compositor().work().pixels_composed;
    s.move(kMovingGroup, 3, 2);
    const QImage now = shown(view);
    ASSERT_TRUE(dragging(view));
    EXPECT_EQ(view.compositor().work().pixels_composed, composed);
    const ImageDifference d = image_difference(now, fresh_paint(view));
    EXPECT_LE(d.worst, 3) << d;
    view.compositor().drag_rested();
    EXPECT_EQ(image_difference(shown(view), fresh_paint(view), kCulledLevels).text(), "");
}

}  // namespace
}  // namespace canvas_view
