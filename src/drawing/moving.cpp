#include <cstdint>

#include "app/pintavo.h"

// The pick square hangs from the pointer 5 pixels right and down, never left or up. Every
// item whose drawn area shares area with it joins the group, hidden ones too, and the
// whole group comes to the top in its own order.
void pintavo::change(const mouse_event& e) {
    xinit = e.pos.x;
    yinit = e.pos.y;
    surface().add_tag_overlapping(
        kMovingGroup,
        canvas::Surface::clamp_point(std::int64_t{xinit} + 5, std::int64_t{yinit} + 5),
        canvas::Surface::clamp_point(xinit, yinit));
    surface().raise(kMovingGroup);
}

// The anchor follows the pointer, so the group ends up shifted by the pointer's way since
// the press.
void pintavo::deplace(const mouse_event& e) {
    x = e.pos.x;
    y = e.pos.y;
    const std::int64_t dx = std::int64_t{x} - xinit, dy = std::int64_t{y} - yinit;
    surface().move(kMovingGroup, dx, dy);
    xinit = x;
    yinit = y;
}

void pintavo::relache(const mouse_event&) {
    surface().remove_tag(kMovingGroup);
}
