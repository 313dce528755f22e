#include "canvas_view/compositor.h"

#include <algorithm>
#include <utility>

#include "canvas_view/occlusion.h"
#include "canvas_view/qt_style.h"
#include "canvas_view/reach.h"
#include "canvas_view/renderer.h"

namespace canvas_view {
namespace {

// Beyond this many items on top, drawing them at every paint would cost more than
// composing them once into the image below.
constexpr std::size_t kMaxTop = 2048;
// From this many items on top, a drag draws them once into a layer; fewer cost little to
// draw at every paint.
constexpr std::size_t kMinLayer = 64;
// A pause this long between motions is a rest: the group is drawn exactly again. It is
// longer than the gaps between the motions of a slow drag, and short enough that the exact
// drawing follows before the eye settles on the group.
constexpr int kRestMs = 150;

}  // namespace

Compositor::Compositor(const canvas::Surface& surface, QColor background,
                       std::function<void(const QRect&)> repaint)
    : surface_(surface), background_(background), repaint_(std::move(repaint)) {
    rest_timer_.setSingleShot(true);
    rest_timer_.setInterval(kRestMs);
    QObject::connect(&rest_timer_, &QTimer::timeout, [this] { rest(); });
}

QRect Compositor::pixels(const canvas::Box& paint_bounds) const {
    return device_rect(paint_bounds, canvas_);
}

QRectF Compositor::reach() const {
    return reach_of(canvas_);
}

// Qt keeps what it must repaint as a region, and adding many small rectangles to a region
// costs more the more it holds. A change touches nearby places, so one growing rectangle
// stands for all of them until the next paint.
void Compositor::damage(const QRect& r) {
    if (r.isEmpty() || pending_.contains(r)) return;
    pending_ = pending_.united(r);
    repaint_(pending_);
}

// The image below has the format the widget paints in, so that copying from it is a plain
// copy, and the device pixels of the screen.
void Compositor::resize(QSize size, qreal ratio, QImage::Format format) {
    const QSize device = (QSizeF(size) * ratio).toSize();
    if (canvas_.size() == size && below_.size() == device && below_.devicePixelRatio() == ratio &&
        below_.format() == format) {
        return;
    }
    canvas_ = QRect(QPoint(0, 0), size);
    below_ = QImage(device, format);
    below_.setDevicePixelRatio(ratio);
    frame_ = QImage(device, format);
    frame_.setDevicePixelRatio(ratio);
    stale_.reset(canvas_);
    layer_.clear();
}

// The top items are drawn over the image, not into it.
void Compositor::compose_below(const QRegion& region, const PixelMask* only) {
    work_.items_painted += compose(below_, surface_, region, background_, reach(), top_from_, only);
    for (const QRect& r : region) {
        work_.pixels_composed += only ? std::uint64_t(only->count(r))
                                      : std::uint64_t(r.width()) * std::uint64_t(r.height());
    }
}

// A paint shows the image below only where what it draws over it, the top items or the
// drag layer, leaves it open: the stale pixels that those hide are left stale, to be composed
// once something uncovers them. So a raised group costs, at its press, what shows around its
// items, and each motion of its drag what that motion uncovers. A scaled image is composed
// tile by tile, as its pixels do not fall on the canvas's one to one.
void Compositor::compose_stale(const QRegion& region, bool layer,
                               std::span<const canvas::ItemRef> bottom_first_top) {
    if (!stale_.any_in(region.boundingRect())) return;
    if (below_.devicePixelRatio() != 1) {
        for (const QRegion& stale : stale_.take(region.boundingRect()))
            compose_below(stale, nullptr);
        return;
    }
    CoverMap over(region);
    if (layer) {
        layer_.cover(over);
    } else {
        for (auto it = bottom_first_top.rbegin(); it != bottom_first_top.rend() && !over.full();
             ++it)
            over.shows(*it);
    }
    PixelMask need;
    for (const QRegion& stale : stale_.take(over, need))
        compose_below(stale, &need);
}

void Compositor::sort_top() {
    if (top_sorted_) return;
    std::vector<std::pair<std::uint64_t, canvas::ItemId>> by_order;
    by_order.reserve(top_.size());
    for (const canvas::ItemId id : top_)
        by_order.push_back({surface_.item(id)->order, id});
    std::sort(by_order.begin(), by_order.end());
    for (std::size_t i = 0; i < top_.size(); ++i)
        top_[i] = by_order[i].second;
    top_sorted_ = true;
}

// Items that lie above everything in the image below, drawn into it, leave it composed of
// every item up to them. They are drawn on the part of it that they cover. A stale pixel that
// they paint over wholly comes out right whatever the image held there, so it is stale no
// more.
void Compositor::draw_below(std::span<const canvas::ItemId> bottom_first) {
    if (bottom_first.empty() || below_.isNull()) return;
    const std::vector<canvas::ItemRef> items = item_refs(surface_, bottom_first);
    QRect cover;
    for (const canvas::ItemRef& item : items)
        cover |= pixels(item.paint_bounds());
    if (cover.isEmpty()) return;
    work_.items_painted += paint_items(below_, items, cover, reach());
    if (below_.devicePixelRatio() != 1 || !stale_.any_in(cover)) return;
    CoverMap over(cover);
    for (auto it = items.rbegin(); it != items.rend() && !over.full(); ++it)
        over.shows(*it);
    stale_.forget(over);
}

// Where the image below is stale it is composed again anyway.
void Compositor::fold_top() {
    sort_top();
    draw_below(top_);
    top_.clear();
    top_sorted_ = true;
    top_from_ = surface_.next_order();
}

void Compositor::paint(QPainter& screen, const QRegion& region) {
    pending_ = QRect();
    if (below_.isNull()) return;
    sort_top();
    const bool layer = !top_.empty() && use_layer();
    // The top items are drawn over a copy of the image below, each rectangle on a part of
    // its own, and the copy goes to the screen.
    std::vector<canvas::ItemRef> top;
    if (!layer) top = item_refs(surface_, top_);
    compose_stale(region, layer, top);
    const QImage& shown = top.empty() ? below_ : frame_;
    if (!top.empty()) work_.items_painted += paint_over(frame_, below_, top, region, reach());
    screen.save();
    screen.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = below_.devicePixelRatio();
    for (const QRect& r : region) {
        screen.drawImage(QRectF(r), shown,
                         QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
    if (layer) {
        screen.setCompositionMode(QPainter::CompositionMode_SourceOver);
        screen.setClipRegion(region);
        screen.drawImage(*layer_.place(), layer_.image());
        rest_timer_.start();
    }
    screen.restore();
}

// Whether the dragged top items are drawn from their layer at this paint, drawing the layer
// first when they have just started to move. False when they are to be drawn one by one
// instead: they are few, the display is scaled (a shift by whole logical pixels would
// blur), or what moved is not the top of the stacking order.
bool Compositor::use_layer() {
    if (layer_.active() && (layer_.ids().size() != top_.size() || !layer_.place())) drop_layer();
    const bool shown = layer_.active() || start_layer();
    moved_.clear();
    return shown;
}

// A drag raises its group above what was on top before, such as the shape drawn last. The
// top items that stand still below the moving ones go into the image below, as a new item
// would put them, and the moving ones into the layer.
bool Compositor::start_layer() {
    std::sort(moved_.begin(), moved_.end());
    moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
    if (moved_.size() < kMinLayer || below_.devicePixelRatio() != 1) return false;
    const auto first_moved = std::find_if(top_.begin(), top_.end(), [&](canvas::ItemId id) {
        return std::binary_search(moved_.begin(), moved_.end(), id);
    });
    if (std::size_t(top_.end() - first_moved) != moved_.size()) return false;
    const int m = DragLayer::kMargin;
    const QRect around = canvas_.adjusted(-m, -m, m, m);
    std::vector<canvas::ItemRef> items;
    QRect cover;
    for (auto it = first_moved; it != top_.end(); ++it) {
        const canvas::ItemRef item = *surface_.item(*it);
        if (!std::binary_search(moved_.begin(), moved_.end(), item.id)) return false;
        items.push_back(item);
        cover |= device_rect(item.paint_bounds(), around);
    }
    if (cover.isEmpty()) return false;
    if (first_moved != top_.begin()) {
        draw_below({top_.begin(), first_moved});
        top_.erase(top_.begin(), first_moved);
        top_from_ = items.front().order;
    }
    work_.items_painted += layer_.draw(items, cover, reach());
    // The drag will uncover, motion by motion, all that the group hid, each motion a little
    // of it spread thinly over the group's place: composed at once, it costs one search down
    // the pile instead of one a motion.
    if (!stale_.any_in(cover) || below_.devicePixelRatio() != 1) return true;
    const CoverMap nothing_over(cover & canvas_);
    PixelMask need;
    for (const QRegion& stale : stale_.take(nothing_over, need))
        compose_below(stale, &need);
    return true;
}

// The screen shows the layer where its items stood at the last paint, and each move since
// asked for a repaint of both places; a repaint where they stand now draws them exactly.
void Compositor::drop_layer() {
    if (!layer_.active()) return;
    for (const canvas::ItemId id : layer_.ids()) {
        if (const auto item = surface_.item(id)) damage(pixels(item->paint_bounds()));
    }
    layer_.clear();
}

// A drag that rests most likely leaves its group where it is: the group goes into the image
// below, which costs about what the exact drawing that the rest brings costs anyway. So the
// next press raises its own group over an image that already holds this one, and the next
// drag's layer has nothing on top to fold in first. Should this group move on after all, it
// comes back out (see unfold).
void Compositor::rest() {
    if (!layer_.active()) return;
    drop_layer();
    sort_top();
    folded_ = top_;
    folded_from_ = top_from_;
    fold_top();
    // The group went out of the index while it moved. It goes back now, while nothing
    // waits, rather than in the next press's search for what lies under the pointer.
    surface_.settle();
}

// Moves not yet painted would start a layer at the next paint; after this, they do not.
void Compositor::settle_drag() {
    rest_timer_.stop();
    moved_.clear();
    rest();
}

// The group that went below at a rest moves on, its item `moving` first, which has just
// moved by (dx, dy): the whole group comes back on top where it was, as a raise takes it.
void Compositor::unfold(const canvas::ItemRef& moving, std::int64_t dx, std::int64_t dy) {
    std::vector<canvas::ItemId> back;
    for (const canvas::ItemId id : folded_) {
        const std::optional<canvas::ItemRef> item = surface_.item(id);
        if (!item || item->order < folded_from_ || item->order >= top_from_) continue;
        back.push_back(id);
        if (id != moving.id) {
            stale_.mark(*item);
            continue;
        }
        std::vector<canvas::Point> was(item->points.begin(), item->points.end());
        for (canvas::Point& p : was)
            p = {canvas::Coord(p.x - dx), canvas::Coord(p.y - dy)};
        canvas::ItemRef before = *item;
        before.points = was;
        stale_.mark(before);
    }
    folded_.clear();
    if (back.empty()) return;
    top_.insert(top_.begin(), back.begin(), back.end());
    top_from_ = folded_from_;
    top_sorted_ = false;
}

// A new item is the topmost: what was on top goes into the image below, and the new item
// is drawn live, so that a freehand motion costs one segment into the image and one on
// screen.
void Compositor::item_created(const canvas::ItemRef& item) {
    drop_layer();
    fold_top();
    top_from_ = item.order;
    top_.push_back(item.id);
    damage(pixels(item.paint_bounds()));
}

void Compositor::item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) {
    if (layer_.holds(item.id)) drop_layer();
    const QRect before = pixels(old_bounds), after = pixels(item.paint_bounds());
    if (item.order < top_from_) {
        stale_.mark(before);
        stale_.mark(item);
    }
    damage(before);
    damage(after);
}

// A dragged item of the layer only asks for its two places to be repainted.
void Compositor::item_moved(const canvas::ItemRef& item, const canvas::Box& old_bounds,
                            std::int64_t dx, std::int64_t dy) {
    if (item.order < top_from_ && item.order >= folded_from_ && !folded_.empty())
        unfold(item, dx, dy);
    if (item.order >= top_from_) {
        moved_.push_back(item.id);
        // Without a paint in between, as while the window is hidden, the list would grow
        // with every motion.
        if (moved_.size() > 2 * top_.size() + kMinLayer) {
            std::sort(moved_.begin(), moved_.end());
            moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
        }
        if (layer_.holds(item.id)) {
            layer_.moved(item.id, dx, dy);
            damage(pixels(old_bounds));
            damage(pixels(item.paint_bounds()));
            return;
        }
    }
    item_changed(item, old_bounds);
}

// A raised item leaves the image below, which must be composed again where it was, and
// joins the items on top; one already on top only changes its place among them.
void Compositor::item_raised(const canvas::ItemRef& item, std::uint64_t old_order) {
    drop_layer();
    if (old_order < top_from_) {
        stale_.mark(item);
        top_.push_back(item.id);
    }
    top_sorted_ = false;
    damage(pixels(item.paint_bounds()));
    // So many items on top would cost too much at every paint: they go below.
    if (top_.size() > kMaxTop) fold_top();
}

void Compositor::all_deleted() {
    layer_.clear();
    folded_.clear();
    top_.clear();
    top_sorted_ = true;
    top_from_ = surface_.next_order();
    stale_.mark_all();
    pending_ = canvas_;
    repaint_(canvas_);
}

}  // namespace canvas_view
