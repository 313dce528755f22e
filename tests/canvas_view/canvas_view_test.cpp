#include "canvas_view/canvas_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace canvas_view {
namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kPink = qRgb(255, 192, 203);

QImage render(CanvasView& v) {
    return v.grab().toImage().convertToFormat(QImage::Format_RGB32);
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
    s.add_tag_overlapping("OME", {52, 52}, {57, 57});
    s.raise("OME");
    s.move("OME", 13, -7);
    s.restyle(r, {.width = 3});
    QApplication::processEvents();
    const QImage shown =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, render(view));
    s.delete_all();
    QApplication::processEvents();
    QImage blank(view.size(), QImage::Format_RGB32);
    blank.fill(kWhite);
    EXPECT_EQ(
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32),
        blank);
}

}  // namespace
}  // namespace canvas_view
