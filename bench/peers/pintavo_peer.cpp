/*
 * Drives a canvas surface inside its view through the common peer operations. Callers name items
 * by creation index while the surface uses its own identifiers, so calls that name an item add or
 * subtract first_ at the border. The group is no list here but the tag kMovingGroup on the
 * surface, which tagging, raising, moving and untagging share.
 */
#include "bench/peers/pintavo_peer.h"

#include <QPainter>
#include <algorithm>

#include "app/codes.h"
#include "render/compositor.h"
#include "render/raster/surface_paint.h"

namespace bench {

// Relies on view_ being declared before first_. Read while no item has been added, the next
// identifier becomes that of index 0.
PintavoPeer::PintavoPeer() : view_("white"), first_(view_.surface().next_id()) {}

void PintavoPeer::add(const MixItem& s) {
    canvas::Surface& surface = view_.surface();
    canvas::Options o;
    o.outline = colour_text(s.outline);
    o.width = s.width;
    switch (s.kind) {
        case canvas::Kind::rectangle:
        case canvas::Kind::ellipse:
            o.fill = s.fill == canvas::kNoColour ? std::string() : colour_text(s.fill);
            if (s.kind == canvas::Kind::rectangle) {
                surface.create_rectangle(s.a, s.b, o);
            } else {
                surface.create_ellipse(s.a, s.b, o);
            }
            break;
        case canvas::Kind::line: {
            const canvas::Point pts[] = {s.a, s.b};
            surface.create_line(pts, o);
            break;
        }
        case canvas::Kind::text:
            o.font = kTextFont;
            o.text = s.text;
            surface.create_text(s.a, o);
            break;
    }
}

void PintavoPeer::reshape_last(canvas::Point a, canvas::Point b) {
    canvas::Surface& surface = view_.surface();
    // The newest item holds the identifier just below the next one, so an item must have been
    // added since the last delete_all.
    const canvas::ItemId id = surface.next_id() - 1;
    surface.restyle(id, {.fill = "", .width = 3});
    const canvas::Point box[] = {a, b};
    surface.set_coords(id, box);
}

std::optional<Index> PintavoPeer::item_at(canvas::Point p) {
    const auto id = view_.surface().item_at(p);
    if (!id) return std::nullopt;
    // With first_ at 5, identifier 7 is index 2.
    return Index(*id - first_);
}

void PintavoPeer::tag_overlapping(const canvas::Box& box) {
    // The surface takes the corners as whole pixels, as a right press gives them.
    view_.surface().add_tag_overlapping(kMovingGroup, {canvas::Coord(box.x1), canvas::Coord(box.y1)},
                                        {canvas::Coord(box.x0), canvas::Coord(box.y0)});
}

void PintavoPeer::tag(Index item) {
    view_.surface().add_tag(first_ + item, kMovingGroup);
}

std::vector<Index> PintavoPeer::tagged() const {
    std::vector<Index> out;
    for (const canvas::ItemId id : view_.surface().with_tag(kMovingGroup))
        out.push_back(Index(id - first_));
    // Callers compare these lists directly, so they must ascend whatever order the surface gives.
    std::sort(out.begin(), out.end());
    return out;
}

void PintavoPeer::raise_tagged() {
    view_.surface().raise(kMovingGroup);
}

void PintavoPeer::move_tagged(int dx, int dy) {
    view_.surface().move(kMovingGroup, dx, dy);
}

void PintavoPeer::untag() {
    view_.surface().remove_tag(kMovingGroup);
}

void PintavoPeer::delete_all() {
    view_.surface().delete_all();
    // Read again after the deletion, so that indices restart at 0 even if identifiers run on.
    first_ = view_.surface().next_id();
}

void PintavoPeer::rest() {
    view_.compositor().drag_rested();
}

std::uint64_t PintavoPeer::items_painted() const {
    return view_.compositor().work().items_painted;
}

bool PintavoPeer::render(QImage& image) {
    render::paint_region(image, view_.surface(), image.rect(), view_.background());
    return true;
}

}  // namespace bench
