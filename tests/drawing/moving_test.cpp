#include <functional>
#include <map>

#include <QApplication>
#include <QTest>

#include "render/compositor.h"
#include "test_support/app_fixture.h"
#include "test_support/case_name.h"
#include "support/drawings/dense_drawing.h"

namespace {

using canvas::ItemId;
using canvas::Point;
using namespace gestures;

class Moving : public AppFixture {
  public:
    ItemId rect(Point a, Point b, bool filled = false, int width = 3) {
        return surface.create_rectangle(a, b, {.fill = filled ? "pink" : "", .width = width});
    }
    ItemId ellipse(Point a, Point b, bool filled = false) {
        return surface.create_ellipse(a, b, {.fill = filled ? "pink" : "", .width = 3});
    }
    ItemId segment(Point a, Point b) {
        const Point pts[] = {a, b};
        return surface.create_line(pts, {.width = 3});
    }
    std::map<ItemId, std::vector<Point>> where() const {
        std::map<ItemId, std::vector<Point>> m;
        for (const auto& r : items())
            m[r.id] = points(r);
        return m;
    }
    static std::vector<Point> shifted(std::vector<Point> pts, int dx, int dy) {
        for (Point& p : pts)
            p = {p.x + dx, p.y + dy};
        return pts;
    }
    // Which items moved by the gesture, and by how much (all by the same vector).
    std::map<ItemId, std::vector<Point>> after(const Gesture& g) {
        mouse.play(g);
        return where();
    }
    // What a right press at (400, 300) in the shown window costs its repaint, on a pile of
    // segments along the line, and how many items it picked; the button stays down.
    struct PressCost {
        std::uint64_t painted, composed;
        std::size_t picked;
    };
    PressCost press_on_pile(const std::vector<Point>& line, int width) {
        p.fenetre.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Point stroke[] = {line[i - 1], line[i]};
            surface.create_line(stroke, {.outline = "blue", .width = width});
        }
        QApplication::processEvents();
        QApplication::processEvents();
        const render::Work before = p.can->compositor().work();
        mouse.play(press(right, {400, 300}));
        QApplication::processEvents();
        QApplication::processEvents();
        const render::Work after = p.can->compositor().work();
        return {after.items_painted - before.items_painted,
                after.pixels_composed - before.pixels_composed,
                surface.with_tag(kMovingGroup).size()};
    }
    bool tagged_any() const {
        for (ItemId id : surface.stacking_order()) {
            if (surface.has_tag(id, kMovingGroup)) return true;
        }
        return false;
    }
};

// One item, a press somewhere and a drag by (30, 20): does the item come along?
struct PickCase {
    const char* what;
    std::function<ItemId(Moving&)> make;
    gestures::Point press;
    bool moves;
};

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.what;
}

class Pick : public Moving, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, DragMovesThePickedItem) {
    const PickCase& c = GetParam();
    const ItemId id = c.make(*this);
    const auto before = where();
    const auto moved = after(
        drag(right, c.press, {{c.press.x + 10, c.press.y + 5}, {c.press.x + 30, c.press.y + 20}}));
    EXPECT_EQ(moved.at(id), c.moves ? shifted(before.at(id), 30, 20) : before.at(id));
    EXPECT_FALSE(tagged_any());
}

// Rectangle and ellipse boxes (100,100)-(200,160) with 3-px outlines: the band around the
// left edge covers columns 99 to 101.
INSTANTIATE_TEST_SUITE_P(
    Items, Pick,
    ::testing::Values(
        PickCase{"middle of a hollow rectangle",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160});
                 },
                 {150, 130},
                 false},
        PickCase{"outline of a hollow rectangle",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160});
                 },
                 {100, 130},
                 true},
        PickCase{"inside a filled rectangle",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true);
                 },
                 {150, 130},
                 true},
        PickCase{"middle of a hollow ellipse",
                 [](Moving& m) {
                     return m.ellipse({100, 100}, {200, 160});
                 },
                 {150, 130},
                 false},
        PickCase{"outline of a hollow ellipse",
                 [](Moving& m) {
                     return m.ellipse({100, 100}, {200, 160});
                 },
                 {150, 99},
                 true},
        PickCase{"inside a filled ellipse",
                 [](Moving& m) {
                     return m.ellipse({100, 100}, {200, 160}, true);
                 },
                 {120, 130},
                 true},
        PickCase{"bare canvas",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true);
                 },
                 {300, 300},
                 false},
        // The item lies within one pixel of the pointer, so the drag is delivered to it, but
        // the pick square reaches only right and down: it is not in the group.
        PickCase{"just right of a rectangle",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true);
                 },
                 {202, 130},
                 false},
        PickCase{"just below a rectangle",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true);
                 },
                 {150, 162},
                 false},
        // An 8-px outline on x = 200 ends exactly at 204: a square from 204 only touches it.
        PickCase{"touching the outline's edge",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true, 8);
                 },
                 {204, 130},
                 false},
        PickCase{"one pixel into the outline",
                 [](Moving& m) {
                     return m.rect({100, 100}, {200, 160}, true, 8);
                 },
                 {203, 130},
                 true},
        PickCase{"on a segment",
                 [](Moving& m) {
                     return m.segment({100, 100}, {200, 100});
                 },
                 {150, 99},
                 true},
        PickCase{"help text",
                 [](Moving& m) {
                     m.app.Aide();
                     return m.surface.stacking_order().front();  // "Pour dessiner ..." at (260, 75)
                 },
                 {260, 73},
                 true}),
    CaseName());

TEST_F(Moving, PressOnBareCanvasChangesOnlyTheAnchor) {
    rect({100, 100}, {200, 160}, true);
    app.figure = tool::kEllipse;
    const auto before = where();
    const auto order = surface.stacking_order();
    mouse.play(press(right, {400, 300}));
    EXPECT_EQ(app.xinit, 400);
    EXPECT_EQ(app.yinit, 300);
    EXPECT_EQ(app.x, 0);
    EXPECT_FALSE(tagged_any());
    mouse.play(move({450, 330}));
    mouse.play(release(right, {450, 330}));
    EXPECT_EQ(where(), before);
    EXPECT_EQ(surface.stacking_order(), order);
    EXPECT_EQ(app.figure, tool::kEllipse);
}

// A press on the topmost of overlapping items takes every item that reaches into the
// square, hidden ones too; they come to the top in their former order.
TEST_F(Moving, OverlappingItemsComeAlongInTheirOrder) {
    const ItemId low = rect({50, 50}, {300, 300}, true);
    const ItemId apart = rect({400, 400}, {450, 450}, true);
    const ItemId mid = ellipse({90, 90}, {250, 200}, true);
    const ItemId hollow = rect({120, 120}, {180, 180});  // its middle is empty
    const ItemId top = rect({95, 95}, {160, 160}, true);
    const auto before = where();
    mouse.play(drag(right, {100, 130}, {{110, 135}, {150, 110}}));
    const auto now = where();
    for (ItemId id : {low, mid, top})
        EXPECT_EQ(now.at(id), shifted(before.at(id), 50, -20));
    for (ItemId id : {apart, hollow})
        EXPECT_EQ(now.at(id), before.at(id));
    EXPECT_EQ(surface.stacking_order(), (std::vector<ItemId>{apart, hollow, low, mid, top}));
}

TEST_F(Moving, ClickWithoutMotionRaisesAndLeavesInPlace) {
    const ItemId a = rect({100, 100}, {200, 160}, true);
    const ItemId b = rect({300, 100}, {400, 160}, true);
    const auto before = where();
    mouse.play(click(right, {150, 130}));
    EXPECT_EQ(where(), before);
    EXPECT_EQ(surface.stacking_order(), (std::vector<ItemId>{b, a}));
    EXPECT_FALSE(tagged_any());
}

TEST_F(Moving, GroupShiftsByThePointersWaySinceThePress) {
    const ItemId a = rect({90, 90}, {130, 130}, true);
    const auto before = where();
    mouse.play(press(right, {100, 100}));
    mouse.play(move({110, 105}));
    mouse.play(move({120, 90}));
    EXPECT_EQ(where().at(a), shifted(before.at(a), 20, -10));
    EXPECT_EQ(app.xinit, 120);
    EXPECT_EQ(app.yinit, 90);
    EXPECT_EQ(app.x, 120);
    EXPECT_EQ(app.y, 90);
    mouse.play(release(right, {120, 90}));
}

// A freehand line is a chain of short items: only the pieces in the square go.
TEST_F(Moving, FreehandLineMovesOnlyTheStretchInTheSquare) {
    app.tracer_ligne();
    mouse.play(drag(left, {100, 100}, {{120, 100}, {140, 100}, {160, 100}, {180, 100}}));
    const auto before = where();
    const auto order = surface.stacking_order();  // stub, then four pieces
    mouse.play(drag(right, {141, 99}, {{141, 150}}));
    const auto now = where();
    EXPECT_EQ(now.at(order[3]), shifted(before.at(order[3]), 0, 51));  // 140 -> 160
    for (std::size_t i : {0u, 1u, 2u, 4u})
        EXPECT_EQ(now.at(order[i]), before.at(order[i])) << i;
}

TEST_F(Moving, LeftReleaseDuringARightDragDropsTheGroup) {
    const ItemId a = rect({90, 90}, {130, 130}, true);
    const auto before = where();
    mouse.play(press(right, {100, 100}));
    mouse.play(move({110, 100}));
    mouse.play(press(left, {110, 100}));
    mouse.play(release(left, {110, 100}));
    EXPECT_FALSE(tagged_any());
    mouse.play(move({150, 150}));
    mouse.play(release(right, {150, 150}));
    EXPECT_EQ(where().at(a), shifted(before.at(a), 10, 0));
}

TEST_F(Moving, RightPressDuringALeftDragMovesItsAnchor) {
    app.tracer_rectangle();
    mouse.play(press(left, {100, 100}));
    mouse.play(move({150, 150}));
    mouse.play(press(right, {300, 320}));
    mouse.play(move({400, 400}));
    mouse.play(release(right, {400, 400}));
    mouse.play(release(left, {400, 400}));
    EXPECT_EQ(points(*surface.item(*app.widget)), (std::vector<Point>{{300, 320}, {400, 400}}));
}

TEST_F(Moving, GroupGoesPastTheCanvasEdge) {
    const ItemId a = rect({10, 10}, {40, 40}, true);
    mouse.play(drag(right, {20, 20}, {{-500, -900}}));
    EXPECT_EQ(where().at(a), (std::vector<Point>{{-510, -910}, {-480, -880}}));
}

// The item under the pointer at the press is outside the group (the square reaches an item
// below and right of the pointer only): nothing moves, and the caught item keeps no tag
// to travel with a later drag.
TEST_F(Moving, NoLeftOverGroupTravelsWithALaterDrag) {
    const ItemId caught = rect({103, 103}, {150, 150}, true);
    const ItemId near = rect({50, 50}, {98, 98}, true);  // within a pixel, left and above
    const ItemId other = rect({300, 300}, {350, 350}, true);
    const auto before = where();
    mouse.play(drag(right, {100, 100}, {{130, 130}}));
    EXPECT_EQ(where(), before);
    EXPECT_FALSE(tagged_any());
    mouse.play(drag(right, {320, 320}, {{330, 340}}));
    const auto now = where();
    EXPECT_EQ(now.at(other), shifted(before.at(other), 10, 20));
    EXPECT_EQ(now.at(caught), before.at(caught));
    EXPECT_EQ(now.at(near), before.at(near));
}

TEST_F(Moving, RightButtonWorksWithEveryToolAndDrawsNothing) {
    for (int code : {tool::kNone, tool::kRectangle, tool::kEllipse, tool::kFreehandLine,
                     tool::kStraightSegment}) {
        app.effacer();
        app.figure = code;
        const ItemId a = rect({90, 90}, {130, 130}, true);
        mouse.play(drag(right, {100, 100}, {{110, 120}}));
        EXPECT_EQ(surface.size(), 1u) << code;
        EXPECT_EQ(points(*surface.item(a)), (std::vector<Point>{{100, 110}, {140, 150}})) << code;
    }
}

// A right press on a pile of ten thousand criss-crossing strokes uncovers a few dozen of
// them: the repaint composes again only the pixels they covered, and paints only what can
// show there, not every stroke whose box reaches in nor one stroke once per rectangle.
TEST_F(Moving, APressOnADensePileRepaintsWhatItUncovers) {
    const PressCost cost = press_on_pile(criss_cross(10001, {50, 50}, {750, 550}), 3);
    ASSERT_GT(cost.picked, 5u);
    // The raised strokes, some 45 pixels long, cross the pointer's 16-pixel tile and a few
    // beside it; each crosses a few dozen others that can show where it lay. Composing whole
    // boxes, or painting every stroke whose box reaches in, costs several times as much.
    EXPECT_LE(cost.composed, cost.picked * 3 * 16 * 16) << cost.picked << " strokes picked";
    EXPECT_LE(cost.painted, cost.picked * 40) << cost.picked << " strokes picked";
    mouse.play(release(right, {400, 300}));
}

// A press whose group never moves, as when the item under the pointer lies outside the pick
// square, leaves the group on top; once the button is up it goes into the base at once,
// without a pause to wait for, so that the next press does not raise its group on top of
// it and flatten both at once.
TEST_F(Moving, ReleasingTheButtonFlattensTheGroup) {
    const PressCost cost = press_on_pile(colouring_in(10001, {50, 50}, {750, 550}), 3);
    ASSERT_GT(cost.picked, 8u) << "more than the few items a paint draws straight on screen";
    mouse.play(release(right, {400, 300}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p.can->compositor().mode() == render::Compositor::Mode::rested; }, 2000));
}

}  // namespace

namespace {

// The piles that a user's drawing makes where one place is drawn over and over, each of ten
// thousand segments, and what a right press in the middle may cost there: how many items
// its repaint may paint and how many pixels of the base it may compose again, some 15 %
// above what the repaint needs. An item counts once for each band of the repaint that paints
// it, and the finer bands that share a repaint's work out among threads count a stroke that
// crosses them a few more times. Counting what a stroke covers in part, where strokes overlap
// only in part, a repaint paints less than half of what it painted when only strokes that
// cover a pixel wholly hid it (1,283 items and 484 pixels on the fine retraced line).
struct PileCase {
    const char* what;
    std::function<std::vector<Point>()> line;
    int width;
    std::uint64_t painted, composed;
};

void PrintTo(const PileCase& c, std::ostream* os) {
    *os << c.what;
}

class PressOnAPile : public Moving, public ::testing::WithParamInterface<PileCase> {};

// The press raises the strokes under the pointer, a few dozen to a few hundred. What its
// repaint costs follows what shows where they lay, not how deep the pile is: where many
// strokes' antialiased rims meet, together they hide what lies below though none does alone.
TEST_P(PressOnAPile, RepaintsWhatShowsNotThePile) {
    const PileCase& c = GetParam();
    const PressCost cost = press_on_pile(c.line(), c.width);
    ASSERT_GT(cost.picked, 5u);
    EXPECT_LE(cost.painted, c.painted) << cost.picked << " picked";
    EXPECT_LE(cost.composed, c.composed) << cost.picked << " picked";
    mouse.play(release(right, {400, 300}));
}

INSTANTIATE_TEST_SUITE_P(
    Piles, PressOnAPile,
    ::testing::Values(PileCase{"colouring_in",
                               [] {
                                   return colouring_in(10001, {50, 50}, {750, 550});
                               },
                               3, 640, 1320},
                      PileCase{"colouring_in_with_a_fine_pen",
                               [] {
                                   return colouring_in(10001, {250, 200}, {550, 400}, 1, 0.7);
                               },
                               1, 6100, 4700},
                      PileCase{"line_retraced_with_a_fine_pen",
                               [] {
                                   return retracing(10001, {150, 150}, {650, 450});
                               },
                               1, 660, 240},
                      PileCase{"line_retraced",
                               [] {
                                   return retracing(10001, {150, 150}, {650, 450});
                               },
                               2, 510, 200}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
