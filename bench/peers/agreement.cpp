#include "bench/peers/agreement.h"

namespace bench {
namespace {

// The texts are built by appending: GCC 12 at -O3 takes a literal put before a temporary
// string with operator+ for overlapping copies and warns of them, falsely.
std::string describe(const std::optional<Index>& item) {
    if (!item) return "none";
    std::string s = "#";
    s += std::to_string(*item);
    return s;
}

std::string describe(const std::vector<Index>& items) {
    std::string s = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        s += i ? " #" : "#";
        s += std::to_string(items[i]);
    }
    s += "}";
    return s;
}

}  // namespace

Answers answer(Peer& peer, const std::vector<canvas::Point>& probes) {
    Answers a;
    peer.untag();
    for (const canvas::Point p : probes) {
        a.under_pointer.push_back(peer.item_at(p));
        peer.tag_overlapping(pick_square(p));
        a.picked.push_back(peer.tagged());
        peer.untag();
    }
    return a;
}

std::vector<Disagreement> disagreements(const Answers& expected, const Answers& got,
                                        const std::vector<canvas::Point>& probes) {
    std::vector<Disagreement> out;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (expected.under_pointer[i] != got.under_pointer[i]) {
            out.push_back({probes[i], false, describe(expected.under_pointer[i]),
                           describe(got.under_pointer[i])});
        }
        if (expected.picked[i] != got.picked[i]) {
            out.push_back({probes[i], true, describe(expected.picked[i]), describe(got.picked[i])});
        }
    }
    return out;
}

}  // namespace bench
