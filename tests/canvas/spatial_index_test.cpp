#include "canvas/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/codes.h"
#include "canvas/surface.h"
#include "test_support/brute_force.h"

namespace canvas {
namespace {

// Whatever was done to the surface, its index answers as a scan of every item would: the
// item at a point, the items sharing area with a box, the items in a region. Blocks are
// tiny here, so that items are forever moving between them and blocks split and merge.
// Some points lie about the edge of the 16-bit range beyond which boxes go into the index's
// tree of far items, and some moves cross it.
class IndexAgreesWithScan : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IndexAgreesWithScan, AfterRandomEdits) {
    Surface s({}, GetParam());
    std::mt19937 rng(20261216 + unsigned(GetParam()));
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The searches below a key draw from a generator of their own, so that the edits stay
    // the same whatever they ask.
    std::mt19937 keys(7);
    auto point = [&] {
        if (coord(0, 11) == 0) return Point{coord(32740, 32790), coord(-20, 220)};
        return Point{coord(-20, 220), coord(-20, 220)};
    };
    auto style = [&] {
        Options o;
        o.width = coord(0, 10);
        o.fill = coord(0, 1) ? "pink" : "";
        return o;
    };
    for (int step = 0; step < 3000; ++step) {
        const int op = coord(0, 99);
        const ItemId any = s.size() ? s.next_id() - 1 - ItemId(coord(0, int(s.size()) - 1)) : 0;
        if (op < 25) {
            const Point a = point(), b = {a.x + coord(-6, 6), a.y + coord(-6, 6)};
            const Point pts[] = {a, b};
            s.create_line(pts, style());
        } else if (op < 35) {
            s.create_rectangle(point(), point(), style());
        } else if (op < 45) {
            s.create_ellipse(point(), point(), style());
        } else if (op < 48) {
            s.create_text(point(), {.text = std::string(std::size_t(coord(0, 6)), 'x')});
        } else if (op < 58) {
            const Point pts[] = {point(), point()};
            s.set_coords(any, pts);
        } else if (op < 64) {
            s.restyle(any, style());
        } else if (op < 76) {
            const Point p = point();
            s.add_tag_overlapping(kMovingGroup, {p.x + 5, p.y + 5}, p);
            if (coord(0, 3) == 0) s.add_tag(any, kMovingGroup);
            s.raise(kMovingGroup);
        } else if (op < 90) {
            const int far = coord(0, 9) == 0 ? 32600 * (coord(0, 1) ? 1 : -1) : 0;
            s.move(kMovingGroup, far + coord(-30, 30), coord(-30, 30));
        } else if (op < 98) {
            s.remove_tag(kMovingGroup);
        } else if (coord(0, 4) == 0) {
            s.delete_all();
        }
        {
            // A search below a stacking key, with only what lies below it settled and the
            // items above it that just changed left out of the index, finds what lies below
            // it all the same.
            const Point p{int(keys() % 240) - 20, int(keys() % 240) - 20};
            const Point c{int(keys() % 240) - 20, int(keys() % 240) - 20};
            const Box region = box_from_corners(p.x, p.y, c.x, c.y);
            const std::uint64_t below = 1 + keys() % s.next_order();
            std::vector<ItemId> down, up;
            s.settle_below(below);
            s.items_from_top(
                region, [&](const canvas::ItemRef& item) { down.push_back(item.id); }, [](Box&) {},
                below);
            for (const ItemId id : brute_force::in_region(s, region)) {
                if (s.item(id)->order < below) up.push_back(id);
            }
            std::reverse(up.begin(), up.end());
            ASSERT_EQ(down, up) << "step " << step;
        }
        for (int q = 0; q < 3; ++q) {
            const Point p = point();
            ASSERT_EQ(s.item_at(p), brute_force::item_at(s, p)) << "step " << step;
            const Box square = box_from_corners(p.x, p.y, p.x + 5, p.y + 5);
            ASSERT_EQ(s.items_overlapping(square), brute_force::overlapping(s, square))
                << "step " << step;
            const Point c = point();
            const Box region = box_from_corners(p.x, p.y, c.x, c.y);
            ASSERT_EQ(s.items_in(region), brute_force::in_region(s, region)) << "step " << step;
            // From the top down, the same items in the reverse order; a search narrowed to
            // part of the region after the first block still finds all that reach that part.
            std::vector<ItemId> down, narrowed;
            s.items_from_top(
                region, [&](const canvas::ItemRef& item) { down.push_back(item.id); }, [](Box&) {});
            std::vector<ItemId> up = brute_force::in_region(s, region);
            std::reverse(up.begin(), up.end());
            ASSERT_EQ(down, up) << "step " << step;
            const Box part{region.x0, region.y0, (region.x0 + region.x1) / 2, region.y1};
            s.items_from_top(
                region,
                [&](const canvas::ItemRef& item) {
                    if (item.paint_bounds().intersects(part)) narrowed.push_back(item.id);
                },
                [&](Box& box) { box = part; });
            up = brute_force::in_region(s, part);
            std::reverse(up.begin(), up.end());
            ASSERT_EQ(narrowed, up) << "step " << step;
        }
    }
    EXPECT_GT(s.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, IndexAgreesWithScan, ::testing::Values(16, 64, 4096));

// Raised items leave their blocks; blocks left nearly empty join a neighbour, so the
// number of blocks follows the number of items.
TEST(SpatialIndex, SparseBlocksJoinTheirNeighbours) {
    SpatialIndex index(16, 0);
    for (std::uint32_t i = 0; i < 160; ++i)
        index.insert(i, i + 1, {int(i), 0, int(i) + 1, 1});
    EXPECT_EQ(index.blocks(), 10u);
    for (std::uint32_t i = 0; i < 150; ++i)
        index.remove(i, i + 1, {int(i), 0, int(i) + 1, 1});
    EXPECT_EQ(index.size(), 10u);
    EXPECT_LE(index.blocks(), 2u);
    int found = 0;
    index.all({0, 0, 1000, 1}, [&](std::uint32_t) { ++found; });
    EXPECT_EQ(found, 10);
}

// Sealed blocks merge in pairs as in a binary count, so a long drawing lies in few
// blocks, the largest of them 16 sealed blocks' worth; only the top ones stay small.
TEST(SpatialIndex, SealedBlocksMergeIntoFewLargeOnes) {
    std::vector<IBox> boxes;
    for (int i = 0; i < 16 * 40; ++i)
        boxes.push_back({i % 50, i / 50, i % 50 + 2, i / 50 + 2});
    SpatialIndex index(16, 4);
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
        index.insert(i, i + 1, boxes[i]);
    // 40 sealed blocks' worth: two merged blocks of 16, then blocks of 4 and 2 and 1 and
    // the top one, give or take a merge still waiting.
    EXPECT_LE(index.blocks(), 8u);
    EXPECT_EQ(index.size(), boxes.size());
    std::vector<std::uint32_t> found;
    index.all({0, 0, 100, 100}, [&](std::uint32_t slot) { found.push_back(slot); });
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), boxes.size());
    for (std::uint32_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], i);
}

}  // namespace
}  // namespace canvas
