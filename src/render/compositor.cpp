#include "render/compositor.h"

#include <algorithm>
#include <new>
#include <sstream>
#include <utility>

#include "render/damage/damage_tiles.h"
#include "render/layers/drag_layer.h"
#include "render/occlusion/occlusion_map.h"
#include "render/pixels/copy_pixels.h"
#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/compose.h"
#include "render/raster/item_painter.h"
#include "render/raster/line_joint.h"
#include "render/raster/surface_paint.h"

namespace render {
namespace {

// Beyond this many items in the overlay, drawing them at every paint would cost more than
// composing them once into the base.
constexpr std::size_t kMaxOverlay = 2048;
// From this many items in the overlay, a drag draws them once into a layer; fewer cost little to
// draw at every paint.
constexpr std::size_t kMinLayer = 64;
// Up to this many items in the overlay, as a shape being drawn, a freehand line or a small
// group, one thread paints them straight onto the screen over the base in less time than a
// copy of the base into the frame and a hand-over to the strip pool's threads take.
constexpr std::size_t kMaxDirect = 8;
// Damage that nothing shows is composed this many tiles at a time, 4,096 pixels at most: a
// motion that comes meanwhile waits for the piece under way. Under a group raised from a
// criss-cross or a colouring in of 10^6 strokes, a piece took at most 3 ms on one core and
// 1.4 ms on fifteen, and the pieces together what 64 tiles at a time took, where a piece of
// those took up to 6.8 ms on one core.
constexpr std::size_t kPrepaintTiles = 16;

}  // namespace

Compositor::Compositor(canvas::Surface& surface, QColor background,
                       std::function<void(const QRect&)> repaint)
    : surface_(surface),
      background_(background),
      repaint_(std::move(repaint)),
      damage_(std::make_unique<DamageTiles>()),
      layer_(std::make_unique<DragLayer>()) {}

Compositor::~Compositor() = default;

QRect Compositor::on_screen(const canvas::Box& paint_bounds) const {
    return device_rect(paint_bounds, canvas_);
}

QRect Compositor::pixels(const canvas::Box& paint_bounds) const {
    return device_rect(paint_bounds, device_, ratio_);
}

QRectF Compositor::clip() const {
    return clip_area(canvas_);
}

// The screen's painter draws in device pixels while its transform undoes the screen's ratio
// (see paint). An image of a ratio of one is drawn at a point, which Qt blits without the
// checks of a scaled drawing; at a point, an image of another ratio would be drawn that many
// times smaller, so its rectangle is given whole.
void Compositor::draw_device_pixels(QPainter& screen, QPoint at, const QImage& image,
                                    const QRect& from) {
    if (image.devicePixelRatio() == 1) {
        screen.drawImage(at, image, from);
    } else {
        screen.drawImage(QRectF(QRect(at, from.size())), image, QRectF(from));
    }
}

// Qt keeps what it must repaint as a region, and adding many small rectangles to a region
// costs more the more it holds. A change touches nearby places, so one growing rectangle
// stands for all of them until the next paint.
void Compositor::ask_repaint(const QRect& r) {
    if (r.isEmpty() || pending_.contains(r)) return;
    pending_ = pending_.united(r);
    repaint_(pending_);
}

// The base has the format the widget paints in, so that copying from it is a plain copy,
// and the device pixels of the screen, in which its damage and every occlusion map are kept
// too: a paint then costs what the device's pixels cost, at any ratio.
void Compositor::resize(QSize size, qreal ratio, QImage::Format screen_format) {
    mark_raised();
    // The joints of freehand lines are mended pixel by pixel, in formats of 32 bits: a screen
    // of fewer bits a pixel, rare as it is, takes its paints converted.
    const QImage::Format format =
        LineJoint::mends(screen_format) ? screen_format : QImage::Format_RGB32;
    const QSize device = (QSizeF(size) * ratio).toSize();
    if (canvas_.size() == size && base_.size() == device && base_.devicePixelRatio() == ratio &&
        base_.format() == format) {
        return;
    }
    canvas_ = QRect(QPoint(0, 0), size);
    device_ = QRect(QPoint(0, 0), device);
    ratio_ = ratio;
    fresh_ = framed_ = 0;
    base_ = QImage(device, format);
    base_.setDevicePixelRatio(ratio);
    frame_ = QImage(device, format);
    frame_.setDevicePixelRatio(ratio);
    // Qt gives a null image where memory runs out, whose pixels every paint would then
    // write through a null pointer.
    if (!device.isEmpty() && (base_.isNull() || frame_.isNull())) throw std::bad_alloc();
    // Filled at once, as the base is composed at once: otherwise each new item's first paint
    // would take the kernel's faults of the frame's pages it is the first to touch, some
    // twenty for a short stroke, which cost more than drawing it.
    frame_.fill(background_);
    damage_->reset(base_.rect(), ratio);
    layer_->clear();
}

// The overlay is drawn over the base, not into it.
void Compositor::compose_base(const QRegion& region) {
    work_.items_painted += compose(base_, surface_, region, background_, clip(), overlay_from_);
    for (const QRect& r : region)
        work_.pixels_composed += std::uint64_t(r.width()) * std::uint64_t(r.height());
}

void Compositor::compose_base(std::span<const QRegion> regions, const PixelMask& only) {
    if (regions.empty()) return;
    work_.items_painted +=
        compose(base_, surface_, regions, background_, clip(), overlay_from_, only);
    for (const QRegion& region : regions) {
        for (const QRect& r : region)
            work_.pixels_composed += std::uint64_t(only.count(r));
    }
}

// A paint shows the base only where what it draws over it, the overlay or the drag layer,
// leaves it unoccluded: the damaged pixels that those occlude are left damaged, to be
// composed once something uncovers them. So a raised group costs, at its press, what shows
// around its items, and each motion of its drag what that motion uncovers. The region is in
// the base's device pixels.
void Compositor::compose_damage(const QRegion& region, bool layer,
                                std::span<const canvas::ItemRef> bottom_first_overlay,
                                const CulledOverlay* culled) {
    if (!damage_->any_in(region.boundingRect())) return;
    if (culled) {
        // The strips lie on the tiles' rows, so their damage comes out as regions apart; what
        // each needs is gathered into one mask over them all.
        std::vector<QRegion> regions;
        PixelMask need(region.boundingRect() & base_.rect());
        for (const OcclusionMap& over : culled->occlusion) {
            PixelMask in_strip;
            for (QRegion& r : damage_->take(over, in_strip))
                regions.push_back(std::move(r));
            const QRect b = in_strip.bounds();
            for (int row = b.top(); row <= b.bottom(); ++row) {
                const std::span<const std::uint64_t> words = in_strip.row_words(row);
                for (std::size_t w = 0; w < words.size(); ++w)
                    need.add_bits(row, b.left() + 64 * int(w), words[w]);
            }
        }
        compose_base(regions, need);
        return;
    }
    OcclusionMap over(region, base_.devicePixelRatio());
    if (layer) {
        layer_->occlude(over);
    } else {
        for (auto it = bottom_first_overlay.rbegin();
             it != bottom_first_overlay.rend() && !over.occluded(); ++it)
            over.admit(*it);
    }
    PixelMask need;
    compose_base(damage_->take(over, need), need);
}

void Compositor::sort_overlay() {
    if (overlay_sorted_) return;
    std::vector<std::pair<std::uint64_t, canvas::ItemId>> by_order;
    by_order.reserve(overlay_.size());
    for (const canvas::ItemId id : overlay_)
        by_order.push_back({surface_.item(id)->order, id});
    std::sort(by_order.begin(), by_order.end());
    for (std::size_t i = 0; i < overlay_.size(); ++i)
        overlay_[i] = by_order[i].second;
    overlay_sorted_ = true;
}

// Items that lie above everything in the base, drawn into it, leave it composed of every
// item up to them. They are drawn on the part of it that they cover. A damaged pixel that
// they paint over wholly comes out right whatever the base held there, so it is damaged no
// more.
void Compositor::draw_into_base(std::span<const canvas::ItemId> bottom_first) {
    if (bottom_first.empty() || base_.isNull()) return;
    const std::vector<canvas::ItemRef> items = item_refs(surface_, bottom_first);
    QRect cover;
    for (const canvas::ItemRef& item : items)
        cover |= pixels(item.paint_bounds());
    if (cover.isEmpty()) return;
    // The segment that goes on from a framed one joins it at its end, which grows the framed
    // one's bounds there; the joint is the new segment's paint, so the frame's pixels stand.
    if (items.size() == 1 && items.front().id == framed_ && cover.contains(framed_pixels_)) {
        copy_pixels(frame_, base_, framed_pixels_);
    } else {
        work_.items_painted += paint_items(base_, items, cover, clip());
    }
    framed_ = 0;
    if (!damage_->any_in(cover)) return;
    OcclusionMap over(cover, base_.devicePixelRatio());
    for (auto it = items.rbegin(); it != items.rend() && !over.occluded(); ++it)
        over.admit(*it);
    damage_->forget(over);
}

// Where the base is damaged it is composed again anyway.
void Compositor::flatten_overlay() {
    sort_overlay();
    draw_into_base(overlay_);
    overlay_.clear();
    overlay_sorted_ = true;
    overlay_from_ = surface_.next_order();
}

void Compositor::paint(QPainter& screen, const QRegion& region) {
    pending_ = QRect();
    mark_raised();
    if (base_.isNull()) return;
    sort_overlay();
    const qreal ratio = base_.devicePixelRatio();
    // The base's device pixels of the region, as Qt clips the screen's painter to it.
    const QRegion device = device_region(region, ratio);
    const bool layer = !overlay_.empty() && use_layer();
    // The overlay is drawn over a copy of the base, each rectangle on a part of its own,
    // and the copy goes to the screen.
    std::vector<canvas::ItemRef> overlay;
    if (!layer) overlay = item_refs(surface_, overlay_);
    // A segment that goes on from the one below it is mended where they meet, on an image
    // whose pixels can be read back: the frame, never the screen.
    const bool joined = std::any_of(overlay.begin(), overlay.end(), [](const canvas::ItemRef& i) {
        return i.continues_from.has_value();
    });
    const bool direct = overlay.size() <= kMaxDirect &&
                        (!joined || (overlay.size() == 1 && overlay.front().id == fresh_ &&
                                     fresh_fits(overlay.front(), device)));
    // Drawn over a copy of the base, the overlay is culled once for both the damage that it
    // leaves showing and its own paint.
    const CulledOverlay culled =
        direct ? CulledOverlay() : cull_overlay(overlay, device, DamageTiles::kTile, ratio);
    compose_damage(device, layer, overlay, direct ? nullptr : &culled);
    const QImage& shown = direct ? base_ : frame_;
    if (!direct) {
        framed_ = 0;
        work_.items_painted += paint_over(frame_, base_, culled, clip());
    }
    screen.setCompositionMode(QPainter::CompositionMode_Source);
    // The images are drawn in device pixels, which a logical rectangle at a fractional ratio
    // would not fall on, and a transform whose scale comes back to one within Qt's fuzz
    // copies them one to one. At a ratio of 1 the device region is the paint's own.
    if (ratio != 1) screen.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (const QRect& r : device)
        screen.drawImage(QRectF(r), shown, QRectF(r));
    if (layer) {
        screen.setCompositionMode(QPainter::CompositionMode_SourceOver);
        screen.setClipRegion(device);
        draw_device_pixels(screen, *layer_->place(), layer_->image(), layer_->image().rect());
    } else if (direct && !overlay.empty()) {
        if (overlay.size() == 1 && overlay.front().id == fresh_ &&
            paint_fresh(screen, overlay.front(), device))
            return;
        if (ratio != 1) screen.resetTransform();
        // Qt's raster engine takes a change of render hints faster before a clip than after.
        screen.setCompositionMode(QPainter::CompositionMode_SourceOver);
        screen.setRenderHint(QPainter::Antialiasing, true);
        screen.setClipRegion(region);
        screen.translate(kPixelCentre, kPixelCentre);
        const QRect bounds = region.boundingRect();
        for (const canvas::ItemRef& item : overlay) {
            if (!on_screen(item.paint_bounds()).intersects(bounds)) continue;
            paint_item(screen, item, clip());
            ++work_.items_painted;
        }
    }
}

// The frame is drawn on whole, with no clip, as the base would be, so that its pixels are
// those that the base will take. The screen painter still copies, as it did the base, in
// device pixels.
bool Compositor::fresh_fits(const canvas::ItemRef& item, const QRegion& device) const {
    const QRect cover = pixels(item.paint_bounds());
    if (cover.isEmpty()) return false;
    return device.rectCount() == 1 ? device.boundingRect().contains(cover)
                                   : QRegion(cover).subtracted(device).isEmpty();
}

bool Compositor::paint_fresh(QPainter& screen, const canvas::ItemRef& item, const QRegion& device) {
    fresh_ = 0;
    if (!fresh_fits(item, device)) return false;
    const QRect cover = pixels(item.paint_bounds());
    copy_pixels(base_, frame_, cover);
    {
        QPainter p(&frame_);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(kPixelCentre, kPixelCentre);
        paint_item(p, item, clip());
    }
    ++work_.items_painted;
    draw_device_pixels(screen, cover.topLeft(), frame_, cover);
    framed_ = item.id;
    framed_pixels_ = cover;
    return true;
}

// Whether the dragged overlay is drawn from its layer at this paint, drawing the layer first
// when its items have just started to move. False when they are to be drawn one by one
// instead: they are few, the screen's ratio is fractional (a shift by whole logical pixels
// would not be one by whole device pixels), or what moved is not the top of the stacking
// order.
bool Compositor::use_layer() {
    if (layer_->active() && (layer_->ids().size() != overlay_.size() || !layer_->place()))
        drop_layer();
    const bool shown = layer_->active() || start_layer();
    moved_.clear();
    return shown;
}

// A drag raises its group above what was on top before, such as the shape drawn last. The
// overlay's items that stand still below the moving ones go into the base, as a new item
// would put them, and the moving ones into the layer.
bool Compositor::start_layer() {
    std::sort(moved_.begin(), moved_.end());
    moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
    const qreal ratio = base_.devicePixelRatio();
    if (moved_.size() < kMinLayer || ratio != std::floor(ratio)) return false;
    const auto first_moved = std::find_if(overlay_.begin(), overlay_.end(), [&](canvas::ItemId id) {
        return std::binary_search(moved_.begin(), moved_.end(), id);
    });
    if (std::size_t(overlay_.end() - first_moved) != moved_.size()) return false;
    const int m = int(DragLayer::kMargin * ratio);
    const QRect around = base_.rect().adjusted(-m, -m, m, m);
    std::vector<canvas::ItemRef> items;
    QRect cover;
    for (auto it = first_moved; it != overlay_.end(); ++it) {
        const canvas::ItemRef item = *surface_.item(*it);
        if (!std::binary_search(moved_.begin(), moved_.end(), item.id)) return false;
        items.push_back(item);
        cover |= device_rect(item.paint_bounds(), around, ratio);
    }
    if (cover.isEmpty()) return false;
    if (first_moved != overlay_.begin()) {
        draw_into_base({overlay_.begin(), first_moved});
        overlay_.erase(overlay_.begin(), first_moved);
        overlay_from_ = items.front().order;
    }
    work_.items_painted += layer_->draw(items, cover, clip(), int(ratio));
    // The drag will uncover, motion by motion, all that the group hid, each motion a little
    // of it spread thinly over the group's place: composed at once, it costs one search down
    // the pile instead of one a motion. The idle time since the press has most often
    // composed it already.
    if (!damage_->any_in(cover)) return true;
    const OcclusionMap nothing_over(cover & base_.rect(), ratio);
    PixelMask need;
    compose_base(damage_->take(nothing_over, need), need);
    return true;
}

bool Compositor::damaged() const {
    return !base_.isNull() && (!damage_->empty() || !unmarked_.empty());
}

// Every damaged pixel is composed from the items below the overlay, whether or not something
// shows it, so composing hidden damage early changes nothing that a paint then shows; it
// only leaves that paint less to do.
bool Compositor::prepaint(std::chrono::microseconds budget) {
    if (!damaged()) return false;
    mark_raised();
    const Work before = work_;
    const auto start = std::chrono::steady_clock::now();
    while (!damage_->empty()) {
        const QRegion piece = damage_->first_tiles(kPrepaintTiles);
        if (piece.isEmpty()) break;
        PixelMask need;
        compose_base(damage_->take(OcclusionMap(piece, base_.devicePixelRatio()), need), need);
        if (std::chrono::steady_clock::now() - start >= budget) break;
    }
    idle_work_.items_painted += work_.items_painted - before.items_painted;
    idle_work_.pixels_composed += work_.pixels_composed - before.pixels_composed;
    work_ = before;
    return !damage_->empty();
}

// The screen shows the layer where its items stood at the last paint, and each move since
// asked for a repaint of both places; a repaint where they stand now draws them exactly.
void Compositor::drop_layer() {
    if (!layer_->active()) return;
    for (const canvas::ItemId id : layer_->ids()) {
        if (const auto item = surface_.item(id)) ask_repaint(on_screen(item->paint_bounds()));
    }
    layer_->clear();
}

// A drag that rests most likely leaves its group where it is: the group is flattened into
// the base, which costs about what the exact drawing that the rest brings costs anyway. So
// the next press raises its own group over a base that already holds this one, and the next
// drag's layer has nothing in the overlay to flatten first. Should this group move on after
// all, it comes back out (see lift_rested). Moves not yet painted would start a layer at the
// next paint; after a rest, they do not. A group that was raised and never dragged through
// the layer is flattened too, but for a few items, which cost a paint little: left in the
// overlay, it would be drawn at every paint, and the next press would raise its own group
// on top of it, into the flattening of both at once.
void Compositor::drag_rested() {
    moved_.clear();
    mark_raised();
    if (layer_->active()) {
        drop_layer();
    } else if (overlay_.size() <= kMaxDirect) {
        return;
    }
    sort_overlay();
    rested_ = overlay_;
    rested_from_ = overlay_from_;
    flatten_overlay();
    // The group went out of the index while it moved. It goes back now, while nothing
    // waits, rather than in the next press's search for what lies under the pointer.
    surface_.settle();
}

// The group that was flattened at a rest moves on, its item `moving` first, which has just
// moved by (dx, dy): the whole group comes back into the overlay where it was, as a raise
// takes it.
void Compositor::lift_rested(const canvas::ItemRef& moving, std::int64_t dx, std::int64_t dy) {
    std::vector<canvas::ItemId> back;
    for (const canvas::ItemId id : rested_) {
        const std::optional<canvas::ItemRef> item = surface_.item(id);
        if (!item || item->order < rested_from_ || item->order >= overlay_from_) continue;
        back.push_back(id);
        if (id != moving.id) {
            damage_->mark(*item);
            continue;
        }
        std::vector<canvas::Point> was(item->points.begin(), item->points.end());
        for (canvas::Point& p : was)
            p = {canvas::Coord(p.x - dx), canvas::Coord(p.y - dy)};
        canvas::ItemRef before = *item;
        before.points = was;
        damage_->mark(before);
    }
    rested_.clear();
    if (back.empty()) return;
    overlay_.insert(overlay_.begin(), back.begin(), back.end());
    overlay_from_ = rested_from_;
    overlay_sorted_ = false;
}

// A new item is the topmost: the overlay is flattened into the base, and the new item is
// drawn live. So a freehand motion costs one segment drawn, into the frame, and the copy of
// the segment before into the base. A group that rested before stays where it is.
void Compositor::item_created(const canvas::ItemRef& item) {
    mark_raised();
    drop_layer();
    rested_.clear();
    flatten_overlay();
    fresh_ = item.id;
    overlay_from_ = item.order;
    overlay_.push_back(item.id);
    ask_repaint(on_screen(item.paint_bounds()));
}

void Compositor::item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) {
    fresh_ = framed_ = 0;
    const QRect before = pixels(old_bounds);
    mark_raised(item.id, before);
    if (layer_->holds(item.id)) drop_layer();
    if (item.order < overlay_from_) {
        damage_->mark(before);
        damage_->mark(item);
    }
    // A reshaped rectangle comes here at every motion; where the base's pixels are the
    // widget's, the place it left is the same rectangle in both.
    ask_repaint(ratio_ == 1 ? before : on_screen(old_bounds));
    ask_repaint(on_screen(item.paint_bounds()));
}

// A dragged item of the layer only asks for its two places to be repainted.
void Compositor::item_moved(const canvas::ItemRef& item, const canvas::Box& old_bounds,
                            std::int64_t dx, std::int64_t dy) {
    fresh_ = framed_ = 0;
    // A drag moves a thousand items a motion, and their old places matter only while some
    // raised item is still to be marked.
    if (!unmarked_.empty()) mark_raised(item.id, pixels(old_bounds));
    if (item.order < overlay_from_ && item.order >= rested_from_ && !rested_.empty())
        lift_rested(item, dx, dy);
    if (item.order >= overlay_from_) {
        moved_.push_back(item.id);
        // Without a paint in between, as while the window is hidden, the list would grow
        // with every motion.
        if (moved_.size() > 2 * overlay_.size() + kMinLayer) {
            std::sort(moved_.begin(), moved_.end());
            moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
        }
        if (layer_->holds(item.id)) {
            layer_->moved(item.id, dx, dy);
            ask_repaint(on_screen(old_bounds));
            ask_repaint(on_screen(item.paint_bounds()));
            return;
        }
    }
    item_changed(item, old_bounds);
}

// A raised item leaves the base, which is damaged where it was, and joins the overlay; one
// already in the overlay only changes its place there. A raise starts a new gesture, so a
// group that rested before stays where it is.
void Compositor::item_raised(const canvas::ItemRef& item, std::uint64_t old_order) {
    fresh_ = framed_ = 0;
    drop_layer();
    rested_.clear();
    if (old_order < overlay_from_) {
        unmarked_.push_back(item.id);
        overlay_.push_back(item.id);
    }
    overlay_sorted_ = false;
    ask_repaint(on_screen(item.paint_bounds()));
    // So many items in the overlay would cost too much at every paint: they are flattened.
    if (overlay_.size() > kMaxOverlay) {
        mark_raised();
        flatten_overlay();
    }
}

void Compositor::mark_raised(canvas::ItemId changed, const QRect& was) {
    if (unmarked_.empty()) return;
    if (const auto it = std::find(unmarked_.begin(), unmarked_.end(), changed);
        it != unmarked_.end()) {
        damage_->mark(was);
        unmarked_.erase(it);
    }
    damage_->mark(item_refs(surface_, unmarked_));
    unmarked_.clear();
}

void Compositor::all_deleted() {
    fresh_ = framed_ = 0;
    unmarked_.clear();
    layer_->clear();
    rested_.clear();
    overlay_.clear();
    overlay_sorted_ = true;
    overlay_from_ = surface_.next_order();
    damage_->mark_all();
    pending_ = canvas_;
    repaint_(canvas_);
}

Compositor::Mode Compositor::mode() const {
    if (layer_->active()) return Mode::dragging;
    return rested_.empty() ? Mode::live : Mode::rested;
}

std::string Compositor::invariant_violations() const {
    std::ostringstream err;
    // The overlay holds the items from overlay_from_ up, each once, and no other: the end of
    // the stacking order, which is bottom first.
    std::vector<canvas::ItemId> above;
    const std::vector<canvas::ItemId> stacking = surface_.stacking_order();
    for (auto it = stacking.rbegin();
         it != stacking.rend() && surface_.item(*it)->order >= overlay_from_; ++it)
        above.push_back(*it);
    std::vector<canvas::ItemId> overlay = overlay_;
    if (overlay_sorted_) {
        for (std::size_t i = 1; i < overlay.size(); ++i) {
            if (surface_.item(overlay[i - 1])->order >= surface_.item(overlay[i])->order)
                err << "the overlay is said to be sorted and is not; ";
        }
    }
    std::sort(overlay.begin(), overlay.end());
    std::sort(above.begin(), above.end());
    if (overlay != above) {
        err << "the overlay holds " << overlay.size() << " items, and " << above.size()
            << " lie above its start; ";
    }
    switch (mode()) {
        case Mode::dragging:
            for (const canvas::ItemId id : layer_->ids()) {
                if (!std::binary_search(overlay.begin(), overlay.end(), id))
                    err << "item " << id << " of the drag layer is not in the overlay; ";
            }
            break;
        case Mode::rested:
            if (!overlay_.empty()) err << "a rested group lies below an overlay; ";
            if (rested_from_ > overlay_from_) err << "a rested group begins above the overlay; ";
            break;
        case Mode::live:
            break;
    }
    if (!base_.isNull()) {
        if (base_.size() != frame_.size()) err << "the frame is not the base's size; ";
        if (const std::string tiles = damage_->invariant_violations(); !tiles.empty())
            err << "damage: " << tiles << "; ";
    }
    return err.str();
}

}  // namespace render
