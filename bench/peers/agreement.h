#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/peers/peer.h"

// Whether implementations give the same answers: the item under the pointer and the items
// that the pick square hanging from the pointer catches, at the same points.
namespace bench {

struct Answers {
    std::vector<std::optional<Index>> under_pointer;
    std::vector<std::vector<Index>> picked;  // ascending
};

// Leaves the peer untagged.
Answers answer(Peer& peer, const std::vector<canvas::Point>& probes);

struct Disagreement {
    canvas::Point at;
    bool pick = false;  // the pick square rather than the item under the pointer
    std::string expected, got;
};
std::vector<Disagreement> disagreements(const Answers& expected, const Answers& got,
                                        const std::vector<canvas::Point>& probes);

}  // namespace bench
