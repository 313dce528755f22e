#pragma once

#include <optional>
#include <vector>

#include "canvas/surface.h"

// The surface's questions answered by looking at every item in stacking order, the way
// anyone would without an index: the reference the index must agree with.
namespace brute_force {

inline std::optional<canvas::ItemId> item_at(const canvas::Surface& s, canvas::Point p) {
    std::optional<canvas::ItemId> top;
    for (canvas::ItemId id : s.stacking_order()) {
        if (canvas::within(s.item(id)->shape(), p.x, p.y, 1.0)) top = id;
    }
    return top;
}

inline std::vector<canvas::ItemId> overlapping(const canvas::Surface& s, const canvas::Box& b) {
    std::vector<canvas::ItemId> out;
    for (canvas::ItemId id : s.stacking_order()) {
        if (canvas::overlaps(s.item(id)->shape(), b)) out.push_back(id);
    }
    return out;
}

inline std::vector<canvas::ItemId> in_region(const canvas::Surface& s, const canvas::Box& b) {
    std::vector<canvas::ItemId> out;
    for (canvas::ItemId id : s.stacking_order()) {
        if (s.item(id)->paint_bounds().intersects(b)) out.push_back(id);
    }
    return out;
}

}  // namespace brute_force
