#include "canvas/surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/codes.h"

namespace canvas {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Texts measure 10 px per character by 20 px, whatever the font.
TextExtents fixed_measure(std::string_view text, std::string_view) {
    const double w = 10.0 * double(text.size());
    return {w, 20, {-w / 2 - 1, -11, w / 2 + 3, 11}};
}

struct Recorder : SurfaceObserver {
    std::vector<std::string> events;
    std::vector<Box> damage;
    void item_created(const ItemRef& i) override {
        events.push_back("created " + std::to_string(i.id));
        damage.push_back(i.paint_bounds());
    }
    void item_changed(const ItemRef& i, const Box& old) override {
        events.push_back("changed " + std::to_string(i.id));
        damage.push_back(old);
        damage.push_back(i.paint_bounds());
    }
    void item_raised(const ItemRef& i, std::uint64_t) override {
        events.push_back("raised " + std::to_string(i.id));
    }
    void all_deleted() override { events.push_back("deleted all"); }
};

class SurfaceTest : public ::testing::Test {
  protected:
    Surface s{fixed_measure};

    std::vector<Point> coords(ItemId id) {
        const auto r = s.item(id);
        return r ? std::vector<Point>(r->points.begin(), r->points.end()) : std::vector<Point>{};
    }
    ItemId line(Point a, Point b, int width = 3) {
        const Point pts[] = {a, b};
        return s.create_line(pts, {.width = width});
    }
    // Tags every item whose drawn area reaches into the 5-px square at p.
    void pick(std::string_view tag, Point p) { s.add_tag_overlapping(tag, {p.x + 5, p.y + 5}, p); }
};

TEST_F(SurfaceTest, CreatesOnTopWithOrderedBoxes) {
    const ItemId a = s.create_rectangle({100, 80}, {20, 30});
    const ItemId b = s.create_ellipse({5, 60}, {50, 10});
    const ItemId c = line({1, 2}, {3, 4});
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    EXPECT_THAT(coords(a), ElementsAre(Point{20, 30}, Point{100, 80}));
    EXPECT_THAT(coords(b), ElementsAre(Point{5, 10}, Point{50, 60}));
    EXPECT_THAT(coords(c), ElementsAre(Point{1, 2}, Point{3, 4}));  // a line keeps its direction
    EXPECT_THAT(s.stacking_order(), ElementsAre(a, b, c));
}

TEST_F(SurfaceTest, DefaultsAndRestyleKeepsWhatIsNotGiven) {
    const ItemId r = s.create_rectangle({0, 0}, {10, 10});
    EXPECT_EQ(s.item(r)->outline, kBlack);
    EXPECT_EQ(s.item(r)->fill, kNoColour);
    EXPECT_EQ(s.item(r)->width, 1);

    s.restyle(r, {.outline = "blue", .fill = "pink", .width = 5});
    s.restyle(r, {.width = 8});
    EXPECT_EQ(s.item(r)->outline, rgb(0, 0, 255));
    EXPECT_EQ(s.item(r)->fill, rgb(255, 192, 203));
    EXPECT_EQ(s.item(r)->width, 8);

    s.restyle(r, {.fill = ""});
    EXPECT_EQ(s.item(r)->fill, kNoColour);
    EXPECT_EQ(s.item(r)->outline, rgb(0, 0, 255));

    s.restyle(r, {.outline = "no such colour"});  // ignored, not a failure
    EXPECT_EQ(s.item(r)->outline, rgb(0, 0, 255));
}

// Items of one style share it; restyling one of them, or all of them one by one, leaves
// each with exactly the style it was given.
TEST_F(SurfaceTest, ItemsSharingAStyleAreRestyledAlone) {
    const ItemId a = line({0, 0}, {5, 5});
    const ItemId b = line({0, 9}, {5, 9});
    const ItemId c = s.create_rectangle({0, 0}, {4, 4}, {.width = 3});
    s.restyle(a, {.outline = "blue"});
    EXPECT_EQ(s.item(a)->outline, rgb(0, 0, 255));
    EXPECT_EQ(s.item(b)->outline, kBlack);
    EXPECT_EQ(s.item(b)->width, 3);
    s.restyle(b, {.outline = "blue"});
    s.restyle(a, {.outline = "#000000"});
    s.restyle(c, {.fill = "pink"});
    EXPECT_EQ(s.item(a)->outline, kBlack);
    EXPECT_EQ(s.item(b)->outline, rgb(0, 0, 255));
    EXPECT_EQ(s.item(c)->fill, rgb(255, 192, 203));
    EXPECT_EQ(s.item(c)->width, 3);
    s.delete_all();
    const ItemId d = s.create_rectangle({0, 0}, {4, 4});
    EXPECT_EQ(s.item(d)->outline, kBlack);
    EXPECT_EQ(s.item(d)->fill, kNoColour);
}

TEST_F(SurfaceTest, TextsAreMeasuredAndCentred) {
    const ItemId t =
        s.create_text({260, 75}, {.outline = "green", .font = "Arial 16 italic", .text = "abc"});
    EXPECT_EQ(s.item(t)->text, "abc");
    EXPECT_EQ(s.item(t)->font, "Arial 16 italic");
    EXPECT_EQ(s.bounds(t), (Box{245, 65, 275, 85}));
    s.restyle(t, {.text = "abcde"});
    EXPECT_EQ(s.bounds(t), (Box{235, 65, 285, 85}));
    // Paint bounds include the ink, which here reaches past the box on the right.
    EXPECT_EQ(s.item(t)->paint_bounds(), (Box{234, 64, 288, 86}));
}

TEST_F(SurfaceTest, SetCoordsReshapesByKind) {
    const ItemId r = s.create_rectangle({0, 0}, {10, 10});
    const Point corners[] = {{50, 40}, {30, 20}};
    s.set_coords(r, corners);
    EXPECT_THAT(coords(r), ElementsAre(Point{30, 20}, Point{50, 40}));

    const ItemId l = line({0, 0}, {1, 1});
    const Point three[] = {{0, 0}, {5, 0}, {5, 5}};
    s.set_coords(l, three);
    EXPECT_THAT(coords(l), ElementsAre(Point{0, 0}, Point{5, 0}, Point{5, 5}));
    const Point two[] = {{7, 7}, {9, 9}};
    s.set_coords(l, two);
    EXPECT_THAT(coords(l), ElementsAre(Point{7, 7}, Point{9, 9}));

    const Point one[] = {{1, 1}};
    s.set_coords(r, one);  // a rectangle needs two corners: nothing happens
    EXPECT_THAT(coords(r), ElementsAre(Point{30, 20}, Point{50, 40}));
}

TEST_F(SurfaceTest, TagsByOverlapRaiseKeepingOrderAndMove) {
    const ItemId a = s.create_rectangle({0, 0}, {100, 100}, {.fill = "blue"});
    const ItemId b = s.create_rectangle({40, 40}, {60, 60});  // hollow: its middle is empty
    const ItemId c = line({48, 48}, {53, 48});
    const ItemId d = s.create_rectangle({200, 200}, {210, 210}, {.fill = "pink"});
    const ItemId e = s.create_ellipse({45, 45}, {100, 90}, {.fill = "green"});

    pick(kMovingGroup, {50, 46});
    EXPECT_THAT(s.with_tag(kMovingGroup), UnorderedElementsAre(a, c, e));
    EXPECT_TRUE(s.has_tag(c, kMovingGroup));
    EXPECT_FALSE(s.has_tag(b, kMovingGroup));

    s.raise(kMovingGroup);
    EXPECT_THAT(s.stacking_order(), ElementsAre(b, d, a, c, e));

    s.move(kMovingGroup, 20, -10);
    EXPECT_THAT(coords(a), ElementsAre(Point{20, -10}, Point{120, 90}));
    EXPECT_THAT(coords(c), ElementsAre(Point{68, 38}, Point{73, 38}));
    EXPECT_THAT(coords(b), ElementsAre(Point{40, 40}, Point{60, 60}));

    s.remove_tag(kMovingGroup);
    EXPECT_THAT(s.with_tag(kMovingGroup), IsEmpty());
    EXPECT_TRUE(s.tags(a).empty());
    s.move(kMovingGroup, 5, 5);  // no item carries it any more
    EXPECT_THAT(coords(a), ElementsAre(Point{20, -10}, Point{120, 90}));
}

TEST_F(SurfaceTest, TaggingTwiceKeepsOneMembership) {
    const ItemId a = s.create_rectangle({0, 0}, {100, 100}, {.fill = "blue"});
    pick(kMovingGroup, {10, 10});
    pick(kMovingGroup, {20, 20});
    s.add_tag(a, kMovingGroup);
    s.add_tag(a + 1, kMovingGroup);  // no such item
    EXPECT_THAT(s.with_tag(kMovingGroup), ElementsAre(a));
    s.move(kMovingGroup, 1, 0);
    EXPECT_THAT(coords(a), ElementsAre(Point{1, 0}, Point{101, 100}));
}

TEST_F(SurfaceTest, ItemAtIsTopmostWithinOnePixel) {
    const ItemId big = s.create_rectangle({0, 0}, {100, 100}, {.fill = "blue", .width = 3});
    const ItemId hollow = s.create_rectangle({20, 20}, {80, 80}, {.width = 3});
    EXPECT_EQ(s.item_at({50, 50}), big);     // the hollow one's middle is empty
    EXPECT_EQ(s.item_at({22, 50}), hollow);  // its band reaches 21.5; one pixel more is 22.5
    EXPECT_EQ(s.item_at({23, 50}), big);
    EXPECT_EQ(s.item_at({102, 50}), big);  // half a pixel past the outer edge
    EXPECT_EQ(s.item_at({103, 50}), std::nullopt);
}

TEST_F(SurfaceTest, RegionQueriesComeBottomFirst) {
    const ItemId a = s.create_rectangle({0, 0}, {10, 10});
    const ItemId b = s.create_rectangle({6, 6}, {15, 15});
    const ItemId c = s.create_rectangle({100, 100}, {110, 110});
    pick("t", {0, 0});  // reaches a's corner only
    s.raise("t");
    EXPECT_THAT(s.items_in({0, 0, 20, 20}), ElementsAre(b, a));
    EXPECT_THAT(s.items_in({99, 99, 100, 100}), ElementsAre(c));
    EXPECT_THAT(s.items_overlapping({9, 5, 11, 7}), ElementsAre(b, a));
    EXPECT_THAT(s.items_overlapping({2, 2, 5, 5}), IsEmpty());  // in a's hollow middle
}

// The index holds each item by the cells that its bounds touch, and a query asks for the
// cells that its box touches. Whatever the box, the index finds what a scan of every item
// finds: a repaint's whole pixels, a row or two deep beside stroke ends that stop a fraction
// of a pixel short of them, boxes of any place and size, and boxes of no width on the edge
// between two cells. Items moved and raised are found where they went.
TEST(SurfaceQueries, FindWhatAScanOfEveryItemFinds) {
    Surface s{fixed_measure, 16};  // small blocks, so that queries cross many
    std::mt19937 rng(11);
    auto coord = [&](int lo, int hi) {
        return Coord(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    for (int i = 0; i < 600; ++i) {
        const Point a{coord(0, 200), coord(0, 200)};
        // Mostly short strokes, some of them ending where others do, as in a pile.
        const Point b{Coord(a.x + coord(-40, 40)), Coord(a.y + coord(-40, 40))};
        const int width = coord(0, 9);
        switch (i % 8) {
            case 0:
                s.create_rectangle(a, b, {.fill = i % 16 ? "" : "red", .width = width});
                break;
            case 1:
                s.create_ellipse(a, b, {.fill = "blue", .width = width});
                break;
            case 2:
                s.create_text(a, {.text = "ab"});
                break;
            case 3: {
                const Point pts[] = {a, b, {coord(0, 200), coord(0, 200)}};
                s.create_line(pts, {.width = width});
                break;
            }
            default: {
                const Point pts[] = {a, b};
                s.create_line(pts, {.width = width});
            }
        }
    }
    s.add_tag_overlapping("moved", {40, 40}, {90, 90});
    s.raise("moved");
    s.move("moved", 7, -3);
    s.settle();
    const std::vector<ItemId> all = s.stacking_order();
    auto scan = [&](const auto& keep) {
        std::vector<ItemId> out;
        for (const ItemId id : all) {
            if (keep(*s.item(id))) out.push_back(id);
        }
        return out;
    };
    auto quarter = [&](int lo, int hi) { return coord(lo * 4, hi * 4) / 4.0; };
    for (int q = 0; q < 400; ++q) {
        Box box;
        if (q % 2 == 0) {
            // Whole pixels, as a repaint asks for them: pixel p spans p - 1/2 to p + 1/2.
            const double x = coord(-5, 205), y = coord(-5, 205);
            box = {x - 0.5, y - 0.5, x + coord(0, 3) + 0.5, y + coord(0, 2) + 0.5};
        } else {
            const double x = quarter(-5, 205), y = quarter(-5, 205);
            box = {x, y, x + quarter(0, q % 3 ? 4 : 0), y + quarter(0, q % 5 ? 4 : 0)};
        }
        SCOPED_TRACE(testing::Message()
                     << "box " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1);
        const std::vector<ItemId> painting =
            scan([&](const ItemRef& i) { return i.paint_bounds().intersects(box); });
        EXPECT_EQ(s.items_in(box), painting);
        EXPECT_EQ(s.items_overlapping(box),
                  scan([&](const ItemRef& i) { return overlaps(i.shape(), box); }));
        std::vector<ItemId> from_top;
        s.items_from_top(
            box, [&](const ItemRef& i) { from_top.push_back(i.id); }, [](Box&) {});
        EXPECT_EQ(std::vector<ItemId>(from_top.rbegin(), from_top.rend()), painting);
    }
    for (int p = 0; p < 300; ++p) {
        const Point at{coord(-5, 205), coord(-5, 205)};
        const std::vector<ItemId> near =
            scan([&](const ItemRef& i) { return within(i.shape(), at.x, at.y, 1.0); });
        EXPECT_EQ(s.item_at(at), near.empty() ? std::nullopt : std::optional(near.back()))
            << "at " << at.x << "," << at.y;
    }
}

// A search from the top down only reads, so that threads may search at once: what it
// searches must be settled first. Below a moved item it needs nothing settled, at or above
// it it does, and a search of what is not settled stops the program rather than race.
TEST_F(SurfaceTest, SearchesFromTheTopNeedWhatTheySearchSettled) {
    const ItemId a = line({0, 0}, {50, 0});
    const ItemId b = line({0, 5}, {50, 5});
    pick("t", {20, 5});
    s.move("t", 0, 1);  // b leaves the index until it is settled
    std::vector<ItemId> seen;
    auto search = [&](std::uint64_t below) {
        seen.clear();
        s.items_from_top(
            {0, 0, 60, 10}, [&](const ItemRef& i) { seen.push_back(i.id); }, [](Box&) {}, below);
    };
    search(s.item(b)->order);
    EXPECT_THAT(seen, ElementsAre(a));
    EXPECT_DEATH(search(UINT64_MAX), "not settled");
    s.settle_below(s.item(b)->order + 1);
    search(UINT64_MAX);
    EXPECT_THAT(seen, ElementsAre(b, a));
    s.raise("t");
    s.move("t", 0, 1);
    EXPECT_DEATH(search(UINT64_MAX), "not settled");
    s.settle();
    search(UINT64_MAX);
    EXPECT_THAT(seen, ElementsAre(b, a));
}

TEST_F(SurfaceTest, DeleteAllKeepsIdentifiersCounting) {
    s.create_rectangle({0, 0}, {10, 10});
    const ItemId t = s.create_text({5, 5}, {.text = "x"});
    pick(kMovingGroup, {0, 0});
    s.delete_all();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_FALSE(s.item(t));
    EXPECT_THAT(s.with_tag(kMovingGroup), IsEmpty());
    EXPECT_EQ(s.item_at({0, 0}), std::nullopt);
    const ItemId next = s.create_rectangle({0, 0}, {10, 10});
    EXPECT_EQ(next, 3u);
    EXPECT_TRUE(s.tags(next).empty());
    s.delete_all();
    s.delete_all();  // on an empty surface
    EXPECT_EQ(s.next_id(), 4u);
}

TEST_F(SurfaceTest, MissingTagsAndIdentifiersDoNothing) {
    Recorder rec;
    const ItemId a = s.create_rectangle({0, 0}, {10, 10});
    s.set_observer(&rec);
    s.raise("nothing");
    s.move("nothing", 5, 5);
    s.remove_tag("nothing");
    s.restyle(a + 1, {.width = 9});
    const Point pts[] = {{1, 1}, {2, 2}};
    s.set_coords(a + 1, pts);
    s.set_coords(0, pts);
    EXPECT_FALSE(s.item(a + 1));
    EXPECT_FALSE(s.bounds(a + 1));
    EXPECT_FALSE(s.has_tag(a + 1, kMovingGroup));
    EXPECT_THAT(rec.events, IsEmpty());
    EXPECT_THAT(coords(a), ElementsAre(Point{0, 0}, Point{10, 10}));
    s.set_observer(nullptr);
}

// Tag names take one bit of each item: 32 of them work, a 33rd is refused with an error
// that names it and tags nothing, and the names known still work after.
TEST_F(SurfaceTest, AThirtyThirdTagNameIsRefused) {
    const ItemId a = s.create_rectangle({0, 0}, {10, 10});
    for (int t = 0; t < 32; ++t)
        s.add_tag(a, "t" + std::to_string(t));
    EXPECT_EQ(s.tags(a).size(), 32u);
    EXPECT_THAT([&] { s.add_tag(a, "one more"); },
                ::testing::ThrowsMessage<std::length_error>(::testing::HasSubstr("\"one more\"")));
    EXPECT_THROW(pick("one more", {0, 0}), std::length_error);
    EXPECT_FALSE(s.has_tag(a, "one more"));
    EXPECT_EQ(s.tags(a).size(), 32u);
    s.remove_tag("t31");
    pick("t31", {0, 0});
    EXPECT_THAT(s.with_tag("t31"), ElementsAre(a));
}

TEST_F(SurfaceTest, ObserverSeesOldAndNewPlaces) {
    Recorder rec;
    s.set_observer(&rec);
    const ItemId a = s.create_rectangle({0, 0}, {10, 10}, {.width = 2});
    pick(kMovingGroup, {9, 9});
    s.raise(kMovingGroup);
    s.move(kMovingGroup, 100, 0);
    s.delete_all();
    EXPECT_THAT(rec.events, ElementsAre("created 1", "raised 1", "changed 1", "deleted all"));
    EXPECT_EQ(rec.damage[1], (Box{-1, -1, 11, 11}));
    EXPECT_EQ(rec.damage[2], (Box{99, -1, 111, 11}));
    (void)a;
    s.set_observer(nullptr);
}

TEST_F(SurfaceTest, CoordinatesStayInRangeAndShapesSurviveFarMoves) {
    const ItemId r =
        s.create_rectangle(Surface::clamp_point(-(std::int64_t{1} << 40), 100), {10, 110});
    EXPECT_EQ(coords(r)[0].x, -kCoordLimit);
    const ItemId l = line({0, 0}, {10, 5});
    pick("far", {2, 0});
    EXPECT_THAT(s.with_tag("far"), ElementsAre(l));
    s.move("far", std::int64_t{1} << 40, -(std::int64_t{1} << 40));
    // The line goes as far as the range allows and keeps its shape.
    EXPECT_THAT(coords(l), ElementsAre(Point{Coord(kCoordLimit - 10), Coord(-kCoordLimit)},
                                       Point{Coord(kCoordLimit), Coord(-kCoordLimit + 5)}));
}

// The motions of a freehand line make segments that meet their neighbours by creation: a
// segment is joined to the one made just before it where that one ends at its start, of the
// same style, and goes on from it while the two lie next to each other in the stacking
// order, as a stretch raised whole keeps them.
TEST_F(SurfaceTest, SegmentsKnowTheNeighboursTheyMeet) {
    struct Case {
        const char* what;
        std::function<void(Surface&)> change;  // after three segments 0-10-20-30 along y 0
        bool second_joined, second_goes_on;    // the second segment, from 10 to 20
    };
    const Case cases[] = {
        {"as drawn", [](Surface&) {}, true, true},
        {"the first raised", [](Surface& t) { t.add_tag(1, "g"), t.raise("g"); }, true, false},
        {"the second raised", [](Surface& t) { t.add_tag(2, "g"), t.raise("g"); }, true, false},
        {"both raised", [](Surface& t) { t.add_tag(1, "g"), t.add_tag(2, "g"), t.raise("g"); },
         true, true},
        {"the first moved", [](Surface& t) { t.add_tag(1, "g"), t.raise("g"), t.move("g", 0, 5); },
         false, false},
        {"the first restyled", [](Surface& t) { t.restyle(1, {.width = 8}); }, false, false},
        {"the first of no length",
         [](Surface& t) {
             const Point p[] = {{10, 0}, {10, 0}};
             t.set_coords(1, p);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface t;
        for (int x = 0; x < 30; x += 10) {
            const Point p[] = {{x, 0}, {x + 10, 0}};
            t.create_line(p, {.outline = "blue", .width = 3});
        }
        c.change(t);
        const ItemRef second = *t.item(2);
        EXPECT_EQ(second.joined_from.has_value(), c.second_joined);
        EXPECT_EQ(second.continues_from.has_value(), c.second_goes_on);
        if (c.second_goes_on) {
            EXPECT_EQ(*second.continues_from, (Point{0, 0}));
        }
        // The first sees the second at its end whenever the second sees it.
        EXPECT_EQ(t.item(1)->joined_to.has_value(), c.second_joined);
        EXPECT_TRUE(t.item(3)->joined_from.has_value());
    }
}

// A line of other points, a rectangle between two segments, or a segment that starts
// elsewhere joins nothing.
TEST_F(SurfaceTest, OnlySegmentsMadeOneAfterAnotherMeet) {
    const ItemId a = line({0, 0}, {10, 0});
    s.create_rectangle({50, 50}, {60, 60});
    const ItemId b = line({10, 0}, {20, 0});
    const ItemId c = line({25, 0}, {30, 0});
    const Point three[] = {{30, 0}, {40, 0}, {50, 0}};
    const ItemId d = s.create_line(three, {.width = 3});
    for (const ItemId id : {a, b, c, d}) {
        EXPECT_FALSE(s.item(id)->joined_from) << id;
        EXPECT_FALSE(s.item(id)->joined_to) << id;
    }
}

// Where two segments bend by up to an eighth of a turn, the joint is the triangle of the
// point where they meet and their ends' outer corners; a straight joint, or a sharper one,
// has none.
TEST(Geometry, AJointFillsTheWedgeOfAGentleBend) {
    EXPECT_FALSE(joint_corners({0, 0}, {10, 0}, {20, 0}, 10));
    // Bending down by an eighth of a turn: the outer corners above and up to the right.
    const auto eighth = joint_corners({0, 0}, {10, 0}, {20, 10}, 10);
    ASSERT_TRUE(eighth);
    EXPECT_EQ((*eighth)[0], (std::pair{10.0, 0.0}));
    EXPECT_EQ((*eighth)[1], (std::pair{10.0, -5.0}));
    EXPECT_NEAR((*eighth)[2].first, 10 + 5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR((*eighth)[2].second, -5 / std::sqrt(2.0), 1e-9);
    // Bending up, the corners lie below.
    const auto up = joint_corners({0, 0}, {10, 0}, {20, -3}, 8);
    ASSERT_TRUE(up);
    EXPECT_EQ((*up)[1], (std::pair{10.0, 4.0}));
    EXPECT_EQ(joint_box({0, 0}, {10, 0}, {20, -3}, 8).y1, 4.0);
    // Sharper, and turning back, the ends stay as they are.
    EXPECT_FALSE(joint_corners({0, 0}, {10, 0}, {11, 10}, 10));
    EXPECT_FALSE(joint_corners({0, 0}, {10, 0}, {0, 0}, 10));
    EXPECT_TRUE(joint_box({0, 0}, {10, 0}, {0, 0}, 10).empty());
}

// Only the surface's own thread, the GUI thread in the program, may change it or bring its
// index up to date; the threads that paint only search. Where the check is built in, as in
// debug and sanitizer builds, a change from another thread stops the program at once
// instead of racing with them.
TEST_F(SurfaceTest, ChangesFromAnotherThreadStopTheProgram) {
    if (!kChecksThreads) GTEST_SKIP() << "this build leaves the thread check out";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ItemId a = s.create_rectangle({10, 10}, {40, 40});
    s.add_tag(a, kMovingGroup);
    const Point ends[] = {{0, 0}, {5, 5}};
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"create",
         [&] {
             s.create_rectangle({0, 0}, {10, 10});
         }},
        {"set_coords", [&] { s.set_coords(a, ends); }},
        {"restyle", [&] { s.restyle(a, {.fill = "pink"}); }},
        {"add_tag", [&] { s.add_tag(a, "other"); }},
        {"raise", [&] { s.raise(kMovingGroup); }},
        {"move", [&] { s.move(kMovingGroup, 3, 4); }},
        {"remove_tag", [&] { s.remove_tag(kMovingGroup); }},
        {"delete_all", [&] { s.delete_all(); }},
        {"catch_up",
         [&] {
             s.items_in({0, 0, 50, 50});
         }},
        {"settle_below", [&] { s.settle_below(1); }},
    };
    for (const auto& [name, change] : changes) {
        EXPECT_DEATH(std::thread(change).join(),
                     std::string("Surface::") + name + ": called on a thread other than")
            << name;
    }
    // On its own thread each goes through.
    for (const auto& [name, change] : changes)
        change();
    EXPECT_EQ(s.size(), 0u);
}

}  // namespace
}  // namespace canvas
