/*
 * Checks which items each drawing tool leaves on the canvas after a click or a drag, and which
 * points they run through. ToolTest sets the tool directly, plays one gesture and compares the
 * items, bottom first, with a table. The Drawing tests then look at the state that a press leaves
 * behind for later motions: the anchor, the previous point and the current item. Several of them
 * split a gesture into press, motion and release, because a setting or "Effacer" has to act in
 * between.
 */
#include "test_support/app_fixture.h"
#include "test_support/case_name.h"

namespace {

using canvas::Kind;
using canvas::Point;
using namespace gestures;

// One expected item. A rectangle or an ellipse is given by its top-left and bottom-right corners,
// a line by its start and its end in drawing order.
struct Drawn {
    Kind kind;
    std::vector<Point> points;
};

struct ToolCase {
    const char* what;
    int tool;
    Gesture gesture;
    std::vector<Drawn> drawn;  // bottom first
};

// Must stay in the namespace of ToolCase for GoogleTest to find it; failures then name the case.
void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.what;
}

// The shared gestures begin at (100, 100), and so must any gesture added to the table, because the
// test checks the anchor against that point.
const Gesture kPressOnly = click(left, {100, 100});
const Gesture kDrag = drag(left, {100, 100}, {{150, 130}, {180, 160}});
// Ends above and left of the press, so a box has to swap its corners: anchor (100, 100) and end
// (60, 40) give (60, 40) to (100, 100).
const Gesture kDragUpLeft = drag(left, {100, 100}, {{90, 95}, {60, 40}});

using Drawing = AppFixture;

class ToolTest : public AppFixture, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolTest, LeavesTheseItems) {
    const ToolCase& c = GetParam();
    app.figure = c.tool;
    mouse.play(c.gesture);
    const auto got = items();
    // Stops the test on a wrong count, since the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.drawn.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, c.drawn[i].kind) << "item " << i;
        EXPECT_EQ(points(got[i]), c.drawn[i].points) << "item " << i;
    }
    // The anchor stays at the press through the motions, and it is set even when no tool is
    // chosen.
    EXPECT_EQ(app.xinit, 100);
    EXPECT_EQ(app.yinit, 100);
}

// Box tools and the segment reshape one item, while freehand adds an item per motion. For kDrag
// the segment's starting line (99, 99) to (100, 100) becomes (100, 100) to (180, 160). Freehand
// keeps that starting line and adds (100, 100) to (150, 130), then (150, 130) to (180, 160).
// Points are not clipped to the canvas: a drag to (-5000, 90000) gives a box from (-5000, 100) to
// (100, 90000).
INSTANTIATE_TEST_SUITE_P(
    Gestures, ToolTest,
    ::testing::Values(
        ToolCase{"no tool, click", tool::kNone, kPressOnly, {}},
        ToolCase{"no tool, drag", tool::kNone, kDrag, {}},
        // The start box reaches one pixel above and left of the press and ten below and right.
        ToolCase{"rectangle, click",
                 tool::kRectangle,
                 kPressOnly,
                 {{Kind::rectangle, {{99, 99}, {110, 110}}}}},
        ToolCase{"rectangle, drag",
                 tool::kRectangle,
                 kDrag,
                 {{Kind::rectangle, {{100, 100}, {180, 160}}}}},
        ToolCase{"rectangle, drag up-left",
                 tool::kRectangle,
                 kDragUpLeft,
                 {{Kind::rectangle, {{60, 40}, {100, 100}}}}},
        ToolCase{"ellipse, click",
                 tool::kEllipse,
                 kPressOnly,
                 {{Kind::ellipse, {{99, 99}, {110, 110}}}}},
        ToolCase{
            "ellipse, drag", tool::kEllipse, kDrag, {{Kind::ellipse, {{100, 100}, {180, 160}}}}},
        ToolCase{"ellipse, drag up-left",
                 tool::kEllipse,
                 kDragUpLeft,
                 {{Kind::ellipse, {{60, 40}, {100, 100}}}}},
        ToolCase{"freehand, click",
                 tool::kFreehandLine,
                 kPressOnly,
                 {{Kind::line, {{99, 99}, {100, 100}}}}},
        ToolCase{"freehand, drag",
                 tool::kFreehandLine,
                 kDrag,
                 {{Kind::line, {{99, 99}, {100, 100}}},
                  {Kind::line, {{100, 100}, {150, 130}}},
                  {Kind::line, {{150, 130}, {180, 160}}}}},
        ToolCase{"freehand, drag up-left",
                 tool::kFreehandLine,
                 kDragUpLeft,
                 {{Kind::line, {{99, 99}, {100, 100}}},
                  {Kind::line, {{100, 100}, {90, 95}}},
                  {Kind::line, {{90, 95}, {60, 40}}}}},
        ToolCase{"segment, click",
                 tool::kStraightSegment,
                 kPressOnly,
                 {{Kind::line, {{99, 99}, {100, 100}}}}},
        ToolCase{"segment, drag",
                 tool::kStraightSegment,
                 kDrag,
                 {{Kind::line, {{100, 100}, {180, 160}}}}},
        ToolCase{"segment, drag up-left",
                 tool::kStraightSegment,
                 kDragUpLeft,
                 {{Kind::line, {{100, 100}, {60, 40}}}}},
        ToolCase{"rectangle dragged beyond the canvas",
                 tool::kRectangle,
                 drag(left, {100, 100}, {{-5000, 90000}}),
                 {{Kind::rectangle, {{-5000, 100}, {100, 90000}}}}},
        // The second press of a double click is a press like the first.
        ToolCase{"freehand, double click",
                 tool::kFreehandLine,
                 {double_click(left, {100, 100})},
                 {{Kind::line, {{99, 99}, {100, 100}}}, {Kind::line, {{99, 99}, {100, 100}}}}}),
    CaseName());

TEST_F(Drawing, ToolZeroStillSetsTheAnchorAndPreviousPoint) {
    mouse.play(drag(left, {40, 50}, {{70, 80}}));
    EXPECT_EQ(app.xinit, 40);
    EXPECT_EQ(app.yinit, 50);
    // With no tool the previous point stays at the press, while x and y follow the pointer to (70,
    // 80). In a freehand drag it has to advance, as each new line starts where the last one ended.
    EXPECT_EQ(app.precedent.x, 40);
    EXPECT_EQ(app.precedent.y, 50);
    EXPECT_EQ(app.x, 70);
    EXPECT_EQ(app.y, 80);
    EXPECT_FALSE(app.widget);
}

TEST_F(Drawing, ModifierKeysChangeNothing) {
    app.figure = tool::kRectangle;
    // Set before the gesture, so that the press already carries the modifiers.
    mouse.set_modifiers(Qt::ShiftModifier | Qt::ControlModifier);
    mouse.play(drag(left, {10, 20}, {{30, 40}}));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(points(items()[0]), (std::vector<Point>{{10, 20}, {30, 40}}));
}

// Shapes keep the style of their press, except what every motion restyles; a later
// setting reaches only later shapes.
TEST_F(Drawing, LaterSettingsLeaveEarlierShapesAlone) {
    app.figure = tool::kRectangle;
    mouse.play(drag(left, {10, 10}, {{50, 50}}));
    // The id is saved now because app.widget refers to the newer shape after the next drag.
    const canvas::ItemId first = *app.widget;
    desktop.colours = {"#ff0000"};
    app.change_couleur();
    app.epaisseur_trait10();
    app.tracer_trait();
    mouse.play(drag(left, {100, 100}, {{150, 120}}));
    const auto r = *surface.item(first);
    EXPECT_EQ(r.outline, canvas::rgb(0, 0, 255));
    EXPECT_EQ(r.fill, canvas::kNoColour);
    EXPECT_EQ(r.width, 3);
    const auto seg = *surface.item(*app.widget);
    EXPECT_EQ(seg.outline, canvas::rgb(255, 0, 0));
    EXPECT_EQ(seg.width, 10);
}

// A segment keeps the colour and width of its press while its end follows the pointer.
TEST_F(Drawing, SegmentKeepsItsPressStyle) {
    app.figure = tool::kStraightSegment;
    mouse.play(press(left, {10, 10}));
    mouse.play(move({20, 20}));
    // The width changes between two motions of the same drag. A rectangle would take the new width
    // at its next motion, but the segment must still be 3 wide at the end.
    app.epaisseur_trait8();
    mouse.play(move({30, 25}));
    mouse.play(release(left, {30, 25}));
    const auto seg = *surface.item(*app.widget);
    EXPECT_EQ(seg.width, 3);
    EXPECT_EQ(points(seg), (std::vector<Point>{{10, 10}, {30, 25}}));
}

// The pointer may leave the window while the button is held: the drag goes on.
TEST_F(Drawing, DragGoesOnOutsideTheWindow) {
    app.figure = tool::kFreehandLine;
    mouse.play(drag(left, {5, 5}, {{-40, -30}, {-80, 10}}));
    // Three items: the starting line of the press, then (5, 5) to (-40, -30), then (-40, -30) to
    // (-80, 10). Negative coordinates are kept as they are.
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(points(items()[2]), (std::vector<Point>{{-40, -30}, {-80, 10}}));
}

// After "Effacer" the current item no longer exists; a drag with no new press changes
// nothing and fails nothing.
TEST_F(Drawing, DragAfterEffacerTouchesNoDeletedItem) {
    app.figure = tool::kRectangle;
    mouse.play(press(left, {10, 10}));
    // Deletes the rectangle while the button is still down, so the motion and the release that
    // follow have no item to reshape and must not create one.
    app.effacer();
    mouse.play(move({50, 60}));
    mouse.play(release(left, {50, 60}));
    EXPECT_EQ(surface.size(), 0u);
    // A new press makes a new current item, so drawing works again without choosing the tool a
    // second time.
    mouse.play(drag(left, {10, 10}, {{20, 30}}));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(points(items()[0]), (std::vector<Point>{{10, 10}, {20, 30}}));
}

}  // namespace
