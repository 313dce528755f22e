#include "bench/peers/agreement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bench/drawings/item_mix.h"
#include "bench/peers/peer.h"

namespace bench {
namespace {

bool same(const MixItem& a, const MixItem& b) {
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.width == b.width &&
           a.outline == b.outline && a.fill == b.fill && a.text == b.text;
}

std::unique_ptr<Peer> built(PeerKind kind, const std::vector<MixItem>& items) {
    std::unique_ptr<Peer> peer = make_peer(kind);
    peer->build(items);
    return peer;
}

// Every implementation must hold the same drawing, so the generator may depend on nothing
// but its arguments.
TEST(ItemMix, SameSeedSameDrawingOfTheAdvertisedMix) {
    const std::vector<MixItem> a = make_mix(5000, 3), b = make_mix(5000, 3);
    const std::vector<MixItem> other = make_mix(5000, 4);
    ASSERT_EQ(a.size(), 5000u);
    std::size_t lines = 0, filled = 0, boxes = 0, texts = 0, differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(same(a[i], b[i])) << i;
        differ += !same(a[i], other[i]);
        const MixItem& s = a[i];
        if (s.kind == canvas::Kind::line) {
            ++lines;
            const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
            EXPECT_GE(length, 2) << i;
            EXPECT_LE(length, 6) << i;
            EXPECT_EQ(s.width, 3);
        } else if (s.kind == canvas::Kind::text) {
            ++texts;
        } else {
            ++boxes;
            filled += s.fill != canvas::kNoColour;
            EXPECT_GE(s.b.x - s.a.x, 10);
            EXPECT_LE(s.b.x - s.a.x, 200);
        }
        for (const canvas::Point p : {s.a, s.b}) {
            EXPECT_TRUE(p.x >= 0 && p.x < kAreaWidth && p.y >= 0 && p.y < kAreaHeight) << i;
        }
    }
    EXPECT_GT(differ, 4000u);
    EXPECT_NEAR(double(lines) / 5000, 0.9, 0.02);
    EXPECT_NEAR(double(filled) / double(boxes), 0.5, 0.1);
    EXPECT_GE(texts, 2u);
}

// The scan uses the surface's own geometry in the plainest way, so it must agree with the
// surface exactly, also once a group has been raised and moved.
TEST(Agreement, ScanAnswersExactlyAsPintavo) {
    const EdgeCases cases = edge_cases();
    EXPECT_TRUE(disagreements(answer(*built(PeerKind::pintavo, cases.items), cases.probes),
                              answer(*built(PeerKind::scan, cases.items), cases.probes),
                              cases.probes)
                    .empty());

    const std::vector<MixItem> mix = make_mix(3000, 8);
    std::unique_ptr<Peer> pintavo = built(PeerKind::pintavo, mix);
    std::unique_ptr<Peer> scan = built(PeerKind::scan, mix);
    const std::vector<canvas::Point> probes = probe_points(mix, 600, 2);
    EXPECT_TRUE(disagreements(answer(*pintavo, probes), answer(*scan, probes), probes).empty());
    for (Peer* peer : {pintavo.get(), scan.get()}) {
        peer->tag_overlapping({500, 300, 700, 500});
        peer->raise_tagged();
        peer->move_tagged(40, -25);
        peer->untag();
    }
    const std::vector<Disagreement> after =
        disagreements(answer(*pintavo, probes), answer(*scan, probes), probes);
    EXPECT_TRUE(after.empty()) << after.size() << " differ, first at " << after[0].at.x << ","
                               << after[0].at.y;
}

// QGraphicsScene's shape tests round differently where a drawn area only touches the
// point's disc or the pick square, so it may disagree on the borders, but away from them,
// at random points over a drawing, almost never; and its two builds agree with each other.
TEST(Agreement, SceneAnswersAsPintavoAwayFromBorders) {
    const std::vector<MixItem> mix = make_mix(3000, 9);
    const std::vector<canvas::Point> probes = probe_points({}, 600, 4);
    const Answers expected = answer(*built(PeerKind::pintavo, mix), probes);
    const Answers grown = answer(*built(PeerKind::scene_grown, mix), probes);
    const Answers bulk = answer(*built(PeerKind::scene_bulk, mix), probes);
    EXPECT_LE(disagreements(expected, grown, probes).size(), 6u);
    EXPECT_TRUE(disagreements(grown, bulk, probes).empty());
}

}  // namespace
}  // namespace bench
