#include "canvas/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "canvas/spatial_index.h"

namespace canvas {
namespace {

// A tag is one bit of an item's 32-bit set, which keeps an item at 32 bytes.
constexpr int kMaxTags = 32;
constexpr int kMaxWidth = std::numeric_limits<std::uint16_t>::max();
const TextExtents kNoText;

// Without a view to measure with, a text gets a rough box: 8 by 16 pixels per character.
TextExtents rough_measure(std::string_view text, std::string_view) {
    TextExtents e;
    e.width = 8.0 * double(text.size());
    e.height = 16;
    e.ink = {-e.width / 2, -e.height / 2, e.width / 2, e.height / 2};
    return e;
}

std::int64_t clamp_coord(std::int64_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Shrinks a move so that no point of the item leaves the coordinate range, which keeps
// the item's shape intact however far it is dragged.
std::int64_t limit_shift(std::span<const Point> pts, std::int64_t d, bool along_x) {
    std::int64_t lo = kCoordLimit, hi = -kCoordLimit;
    for (const Point& p : pts) {
        const std::int64_t v = along_x ? p.x : p.y;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return std::clamp(d, -kCoordLimit - lo, kCoordLimit - hi);
}

// A cell's coordinate, held within the 32 bits that the index keeps cells in: the box of a
// query may reach beyond them.
std::int32_t held(double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(v, lo, hi));
}

// The index keeps boxes in cells one unit wide whose edges lie halfway between whole
// coordinates, as a view's pixels do, each canvas point at the centre of one. An entry holds
// every cell that its item's paint bounds touch, edges included, and a query the cells that
// its box touches: only an entry that meets them can hold an item whose bounds meet the box.
// A repaint asks for whole pixels, along the rim of a coloured-in area a row or two of them
// beside thousands of stroke ends that stop a fraction of a pixel short; boxes rounded out
// to whole coordinates would take all of those as candidates, seven for each item found.
IBox entry_cells(const Box& b) {
    return {held(std::ceil(b.x0 + 0.5) - 1), held(std::ceil(b.y0 + 0.5) - 1),
            held(std::floor(b.x1 + 0.5)), held(std::floor(b.y1 + 0.5))};
}

IBox query_cells(const Box& b) {
    const std::int32_t x0 = held(std::floor(b.x0 + 0.5)), x1 = held(std::ceil(b.x1 + 0.5) - 1);
    const std::int32_t y0 = held(std::floor(b.y0 + 0.5)), y1 = held(std::ceil(b.y1 + 0.5) - 1);
    // A box of no width on the edge between two cells touches both.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The style with the options given applied to it; a colour text that names no colour
// leaves that colour as it was.
Style restyled(Style s, const Options& o) {
    if (o.outline) {
        if (auto c = parse_colour(*o.outline)) s.outline = *c;
    }
    if (o.fill) {
        if (auto c = parse_colour(*o.fill)) s.fill = *c;
    }
    if (o.width) s.width = std::uint16_t(std::clamp(*o.width, 0, kMaxWidth));
    return s;
}

// Hits gathered from the index, bottom of the stacking order first.
std::vector<ItemId> by_order(std::vector<std::pair<std::uint64_t, ItemId>>& hits) {
    std::sort(hits.begin(), hits.end());
    std::vector<ItemId> ids;
    ids.reserve(hits.size());
    for (const auto& h : hits)
        ids.push_back(h.second);
    return ids;
}

// Whether the item's paint may fall into the region: the test of a repaint's queries.
bool paints_into(const ItemRef& item, const Box& region) {
    return item.paint_bounds().intersects(region);
}

}  // namespace

Shape ItemRef::shape() const {
    return item_shape(kind, points, width, fill != kNoColour, extents);
}

Box ItemRef::joint_bounds(bool end) const {
    const std::optional<Point>& other = end ? joined_to : joined_from;
    if (!other || points.size() != 2 || outline == kNoColour) return {};
    return end ? joint_box(points[0], points[1], *other, width)
               : joint_box(*other, points[0], points[1], width);
}

Box ItemRef::paint_bounds() const {
    const Box drawn = canvas::bounds(shape());
    if (kind == Kind::line) return drawn.united(joint_bounds(false)).united(joint_bounds(true));
    if (kind != Kind::text || points.empty() || extents.ink.empty()) return drawn;
    const Box& ink = extents.ink;
    const Point c = points[0];
    return drawn.united({c.x + ink.x0, c.y + ink.y0, c.x + ink.x1, c.y + ink.y1});
}

Box ItemRef::reach() const {
    if (kind == Kind::text || points.empty()) return paint_bounds();
    Box b{double(points[0].x), double(points[0].y), double(points[0].x), double(points[0].y)};
    for (const Point& p : points)
        b = b.united({double(p.x), double(p.y), double(p.x), double(p.y)});
    return b.widened(width / 2.0);
}

// Items by slot in blocks of 2048, 64 KiB, that never move once filled: a freehand drawing of
// a million items makes 489 allocations, and no copy of all its items as a vector's would at
// each doubling. Boost's deque stores them the same way, but it finds a slot's block by a
// division by a block size that it reads at run time, which a group drag pays for every item
// at every motion; here it is a shift and a mask.
class Surface::Items {
  public:
    static constexpr unsigned kShift = 11;
    static constexpr std::uint32_t kBlock = 1u << kShift, kMask = kBlock - 1;
    static_assert(kBlock * sizeof(Item) == 1u << 16);

    Item& operator[](std::uint32_t slot) { return blocks_[slot >> kShift][slot & kMask]; }
    const Item& operator[](std::uint32_t slot) const {
        return blocks_[slot >> kShift][slot & kMask];
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void push_back(const Item& item) {
        if ((size_ & kMask) == 0) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);  // so that it never reallocates
        }
        blocks_.back().push_back(item);
        ++size_;
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

  private:
    std::vector<std::vector<Item>> blocks_;
    std::size_t size_ = 0;
};

Surface::Surface(TextMeasure measure, std::size_t index_block)
    : measure_(measure ? std::move(measure) : TextMeasure(rough_measure)),
      items_(std::make_unique<Items>()),
      index_(std::make_unique<SpatialIndex>(index_block)) {}

Surface::~Surface() = default;

// The surface is the GUI thread's: that thread alone changes the items and brings the index
// up to date, while the threads that paint only search what it settled for them beforehand.
// The canvas knows no toolkit, so the thread that made the surface stands for the GUI thread.
void Surface::check_thread(const char* what) const {
    if constexpr (kChecksThreads) {
        if (std::this_thread::get_id() == owner_) return;
        std::fprintf(stderr, "Surface::%s: called on a thread other than the surface's own\n",
                     what);
        std::abort();
    }
}

std::size_t Surface::size() const {
    return items_->size();
}

ItemId Surface::next_id() const {
    return first_id_ + items_->size();
}

inline Surface::Item& Surface::at(std::uint32_t slot) {
    return (*items_)[slot];
}

inline const Surface::Item& Surface::at(std::uint32_t slot) const {
    return (*items_)[slot];
}

Point Surface::clamp_point(std::int64_t x, std::int64_t y) {
    return {Coord(clamp_coord(x)), Coord(clamp_coord(y))};
}

bool Surface::holds(ItemId id) const {
    return id >= first_id_ && id - first_id_ < items_->size();
}

Surface::Item* Surface::find(ItemId id) {
    return holds(id) ? &at(std::uint32_t(id - first_id_)) : nullptr;
}

const Surface::Item* Surface::find(ItemId id) const {
    return holds(id) ? &at(std::uint32_t(id - first_id_)) : nullptr;
}

std::span<Point> Surface::points_of(Item& item) {
    if (item.points_apart) return extras_[item.extra()].points;
    return {item.p, item.kind() == Kind::text ? 1u : 2u};
}

std::span<const Point> Surface::points_of(const Item& item) const {
    if (item.points_apart) return extras_[item.extra()].points;
    return {item.p, item.kind() == Kind::text ? 1u : 2u};
}

void Surface::store_points(Item& item, std::span<const Point> points) {
    const std::span<Point> own = points_of(item);
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i] = clamp_point(points[i].x, points[i].y);
    if (item.kind() == Kind::rectangle || item.kind() == Kind::ellipse) {
        const auto [top_left, bottom_right] = ordered_corners(own[0], own[1]);
        own[0] = top_left;
        own[1] = bottom_right;
    }
}

std::uint32_t Surface::new_extra(Item& item) {
    const std::uint32_t e = std::uint32_t(extras_.size());
    extras_.emplace_back();
    item.p[1].x = Coord(e);
    return e;
}

ItemRef Surface::ref(std::uint32_t slot) const {
    const Item& item = at(slot);
    ItemRef r;
    r.id = first_id_ + slot;
    r.kind = item.kind();
    r.points = points_of(item);
    const Style& style = styles_[item.style];
    r.outline = style.outline;
    r.fill = style.fill;
    r.width = style.width;
    r.order = item.order;
    // Neighbours by identifier stay so for good, and a segment's joints change only when it
    // or a neighbour moves, is raised or restyled: each of which repaints where the joint lay,
    // as the paint bounds of both hold it. A segment and the one before it keep their places
    // next to each other in the stacking order until either is raised.
    if (item.kind() == Kind::line && !item.points_apart && item.p[0] != item.p[1]) {
        auto segment_like = [&](const Item& other) {
            return other.kind() == Kind::line && !other.points_apart && other.style == item.style &&
                   other.p[0] != other.p[1];
        };
        if (slot > 0) {
            const Item& before = at(slot - 1);
            if (segment_like(before) && before.p[1] == item.p[0]) {
                r.joined_from = before.p[0];
                if (before.order + 1 == item.order) r.continues_from = before.p[0];
            }
        }
        if (slot + 1 < items_->size()) {
            const Item& after = at(slot + 1);
            if (segment_like(after) && after.p[0] == item.p[1]) r.joined_to = after.p[1];
        }
    }
    if (item.kind() == Kind::text) {
        const Extra& e = extras_[item.extra()];
        r.font = e.font;
        r.text = e.text;
        r.extents = e.extents;
    }
    return r;
}

// The same as ref(slot).shape(), without the style's colours and the text's strings that
// the geometry does not need, for the queries that test every candidate.
Shape Surface::shape_of(const Item& item) const {
    const Style& style = styles_[item.style];
    const TextExtents& text = item.kind() == Kind::text ? extras_[item.extra()].extents : kNoText;
    return item_shape(item.kind(), points_of(item), style.width, style.fill != kNoColour, text);
}

// The index's box of an item holds the cells that its paint touches. It must stay the same
// from the item's entry to its removal, while a segment's joints come and go with its
// neighbours: a line's box is its reach, which holds every joint it may have.
IBox Surface::index_box(std::uint32_t slot) const {
    const Item& item = at(slot);
    switch (item.kind()) {
        case Kind::text:
            return entry_cells(ref(slot).paint_bounds());
        case Kind::line:
            return entry_cells(ref(slot).reach());
        default:
            return entry_cells(canvas::bounds(shape_of(item)));
    }
}

void Surface::unindex(std::uint32_t slot) {
    Item& item = at(slot);
    if (item.index_state == Item::kFloating) return;
    if (item.index_state == Item::kIndexed) index_->remove(slot, item.order, index_box(slot));
    item.index_state = Item::kFloating;
    floating_.push_back(slot);
    settled_below_ = std::min(settled_below_, item.order);
}

// Changing the index is no change a caller can see, so const queries may do it: the index,
// the list of floating items and each item's index state are the cache's, kept mutable.
void Surface::put_back(std::uint32_t slot) const {
    const Item& item = at(slot);
    const bool draws = !ref(slot).paint_bounds().empty();
    item.index_state = draws ? Item::kIndexed : Item::kUnindexed;
    if (draws) index_->insert(slot, item.order, index_box(slot));
}

void Surface::catch_up() const {
    check_thread("catch_up");
    for (const std::uint32_t slot : floating_)
        put_back(slot);
    floating_.clear();
    settled_below_ = UINT64_MAX;
}

void Surface::settle() {
    catch_up();
}

// A search below a group that waits to be put back reads the list only, so threads may
// share it. An item's order only grows, so what is settled below `order` stays so until an
// item leaves the index again.
void Surface::settle_below(std::uint64_t order) {
    check_thread("settle_below");
    if (order == UINT64_MAX) {
        settle();
        return;
    }
    auto below = [&](std::uint32_t slot) { return at(slot).order < order; };
    if (std::any_of(floating_.begin(), floating_.end(), below)) {
        const auto from = std::stable_partition(floating_.begin(), floating_.end(),
                                                [&](std::uint32_t slot) { return !below(slot); });
        for (auto it = from; it != floating_.end(); ++it)
            put_back(*it);
        floating_.erase(from, floating_.end());
    }
    settled_below_ = floating_.empty() ? UINT64_MAX : std::max(settled_below_, order);
}

template <class Test, class Found>
void Surface::each_hit(const Box& box, const Test& test, const Found& found) const {
    catch_up();
    if (box.empty()) return;
    index_->all(query_cells(box), [&](std::uint32_t slot) {
        if (test(slot)) found(slot);
    });
}

template <class Test>
std::vector<ItemId> Surface::hits_bottom_first(const Box& box, const Test& test) const {
    std::vector<std::pair<std::uint64_t, ItemId>> hits;
    each_hit(box, test, [&](std::uint32_t slot) {
        hits.push_back({at(slot).order, first_id_ + slot});
    });
    return by_order(hits);
}

auto Surface::overlapping(const Box& box) const {
    return [this, &box](std::uint32_t slot) { return overlaps(shape_of(at(slot)), box); };
}

auto Surface::painting_into(const Box& region) const {
    return [this, &region](std::uint32_t slot) { return paints_into(ref(slot), region); };
}

std::optional<ItemRef> Surface::item(ItemId id) const {
    if (!find(id)) return std::nullopt;
    return ref(std::uint32_t(id - first_id_));
}

void Surface::apply(Item& item, const Options& o) {
    const Style style = restyled(styles_[item.style], o);
    if (style != styles_[item.style]) {
        const std::uint32_t number = styles_.acquire(style);
        styles_.release(item.style);
        item.style = number;
    }
    if (item.kind() == Kind::text && (o.font || o.text)) {
        Extra& e = extras_[item.extra()];
        if (o.font) e.font = *o.font;
        if (o.text) e.text = *o.text;
        measure_text(item);
    }
}

void Surface::measure_text(Item& item) {
    Extra& e = extras_[item.extra()];
    e.extents = measure_(e.text, e.font);
}

ItemId Surface::add(Item item, std::span<const Point> points, const Options& options) {
    check_thread("create");
    if (item.kind() == Kind::line && points.size() > 2) {
        extras_[new_extra(item)].points.resize(points.size());
        item.points_apart = 1;
    } else if (item.kind() == Kind::text) {
        new_extra(item);
    }
    store_points(item, points);
    item.order = next_order_++;
    item.style = styles_.acquire(restyled(Style{}, options));
    if (item.kind() == Kind::text) {
        Extra& e = extras_[item.extra()];
        e.font = options.font.value_or("");
        e.text = options.text.value_or("");
        measure_text(item);
    }
    items_->push_back(item);
    const std::uint32_t slot = std::uint32_t(items_->size() - 1);
    // Items that draw nothing are never found in a region, so the index needs no entry.
    if (!ref(slot).paint_bounds().empty()) {
        index_->insert(slot, item.order, index_box(slot));
        at(slot).index_state = Item::kIndexed;
    }
    const ItemId id = first_id_ + slot;
    if (observer_) observer_->item_created(ref(std::uint32_t(items_->size() - 1)));
    return id;
}

ItemId Surface::create_rectangle(Point a, Point b, const Options& options) {
    Item item(Kind::rectangle);
    const Point pts[] = {a, b};
    return add(item, pts, options);
}

ItemId Surface::create_ellipse(Point a, Point b, const Options& options) {
    Item item(Kind::ellipse);
    const Point pts[] = {a, b};
    return add(item, pts, options);
}

ItemId Surface::create_line(std::span<const Point> points, const Options& options) {
    if (points.size() < 2) return 0;
    Item item(Kind::line);
    return add(item, points, options);
}

ItemId Surface::create_text(Point centre, const Options& options) {
    Item item(Kind::text);
    const Point pts[] = {centre};
    return add(item, pts, options);
}

void Surface::set_coords(ItemId id, std::span<const Point> points) {
    check_thread("set_coords");
    Item* item = find(id);
    if (!item) return;
    const std::uint32_t slot = std::uint32_t(id - first_id_);
    const std::size_t want = item->kind() == Kind::text ? 1 : 2;
    if (item->kind() == Kind::line ? points.size() < 2 : points.size() != want) return;
    const Box old = ref(slot).paint_bounds();
    unindex(slot);
    if (item->kind() == Kind::line && (points.size() > 2 || item->points_apart)) {
        if (!item->points_apart) {
            new_extra(*item);
            item->points_apart = 1;
        }
        extras_[item->extra()].points.resize(points.size());
    }
    store_points(*item, points);
    if (observer_) observer_->item_changed(ref(slot), old);
}

void Surface::restyle(ItemId id, const Options& options) {
    check_thread("restyle");
    Item* item = find(id);
    if (!item) return;
    const std::uint32_t slot = std::uint32_t(id - first_id_);
    const Box old = ref(slot).paint_bounds();
    unindex(slot);
    apply(*item, options);
    if (observer_) observer_->item_changed(ref(slot), old);
}

int Surface::tag_index(std::string_view tag) const {
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i].name == tag) return int(i);
    }
    return -1;
}

int Surface::intern_tag(std::string_view tag) {
    const int i = tag_index(tag);
    if (i >= 0) return i;
    if (tags_.size() >= kMaxTags) {
        throw std::length_error("a surface knows at most " + std::to_string(kMaxTags) +
                                " tag names, and \"" + std::string(tag) + "\" would be one more");
    }
    tags_.push_back({std::string(tag), {}});
    return int(tags_.size() - 1);
}

void Surface::tag_slot(std::uint32_t slot, int t) {
    Item& item = at(slot);
    const std::uint32_t bit = 1u << t;
    if (item.tags & bit) return;
    item.tags |= bit;
    tags_[t].members.push_back(slot);
}

void Surface::add_tag_overlapping(std::string_view tag, Point a, Point b) {
    check_thread("add_tag_overlapping");
    const int t = intern_tag(tag);
    const Box box = box_from_corners(a.x, a.y, b.x, b.y);
    // Tagging needs no stacking order, so the hits are tagged as the index finds them.
    each_hit(box, overlapping(box), [&](std::uint32_t slot) { tag_slot(slot, t); });
}

void Surface::add_tag(ItemId id, std::string_view tag) {
    check_thread("add_tag");
    if (!find(id)) return;
    tag_slot(std::uint32_t(id - first_id_), intern_tag(tag));
}

void Surface::raise(std::string_view tag) {
    check_thread("raise");
    const int t = tag_index(tag);
    if (t < 0) return;
    std::vector<std::uint32_t> group = tags_[t].members;
    std::sort(group.begin(), group.end(),
              [&](std::uint32_t a, std::uint32_t b) { return at(a).order < at(b).order; });
    for (const std::uint32_t slot : group) {
        unindex(slot);
        const std::uint64_t old = at(slot).order;
        at(slot).order = next_order_++;
        if (observer_) observer_->item_raised(ref(slot), old);
    }
}

void Surface::move(std::string_view tag, std::int64_t dx, std::int64_t dy) {
    check_thread("move");
    const int t = tag_index(tag);
    if (t < 0 || (dx == 0 && dy == 0)) return;
    for (const std::uint32_t slot : tags_[t].members) {
        Item& item = at(slot);
        const Box old = ref(slot).paint_bounds();
        unindex(slot);
        std::span<Point> pts = points_of(item);
        const std::int64_t sx = limit_shift(pts, dx, true), sy = limit_shift(pts, dy, false);
        for (Point& p : pts)
            p = {Coord(p.x + sx), Coord(p.y + sy)};
        if (observer_) observer_->item_moved(ref(slot), old, sx, sy);
    }
}

void Surface::remove_tag(std::string_view tag) {
    check_thread("remove_tag");
    const int t = tag_index(tag);
    if (t < 0) return;
    const std::uint32_t bit = 1u << t;
    for (const std::uint32_t slot : tags_[t].members)
        at(slot).tags &= ~bit;
    tags_[t].members.clear();
}

void Surface::delete_all() {
    check_thread("delete_all");
    first_id_ += items_->size();
    items_->clear();
    extras_.clear();
    styles_.clear();
    index_->clear();
    floating_.clear();
    settled_below_ = UINT64_MAX;
    for (Tag& t : tags_)
        t.members.clear();
    if (observer_) observer_->all_deleted();
}

std::optional<ItemId> Surface::item_at(Point p) const {
    catch_up();
    std::optional<std::uint32_t> best;
    // The cells that the box one pixel around the point touches, given as they are: every
    // right press and pointer query asks, and the rounding would cost it a tenth as much again.
    index_->top_down(
        {p.x - 1, p.y - 1, p.x + 1, p.y + 1},
        [&](std::uint32_t slot) {
            const Item& item = at(slot);
            if (best && item.order < at(*best).order) return;
            if (within(shape_of(item), p.x, p.y, 1.0)) best = slot;
        },
        [&] { return best.has_value(); });
    if (!best) return std::nullopt;
    return first_id_ + *best;
}

std::vector<ItemId> Surface::items_in(const Box& region) const {
    return hits_bottom_first(region, painting_into(region));
}

std::vector<ItemId> Surface::items_overlapping(const Box& box) const {
    return hits_bottom_first(box, overlapping(box));
}

// The index's blocks partition the stacking order, so each block's hits, sorted, continue
// the descent; the few items far off, which belong to no block, are merged in by key.
void Surface::items_from_top(const Box& region, const std::function<void(const ItemRef&)>& visit,
                             const std::function<void(Box&)>& narrow, std::uint64_t below) const {
    // Putting items back from a thread of the strip pool would race with the others: the caller
    // settles.
    if (below > settled_below_) {
        std::fputs("Surface::items_from_top: the items searched are not settled\n", stderr);
        std::abort();
    }
    Box box = region;
    if (box.empty()) return;
    using Hit = std::pair<std::uint64_t, std::uint32_t>;
    auto by_key = [&](std::vector<Hit>& hits) {
        std::sort(hits.begin(), hits.end(), std::greater<>());
    };
    std::vector<Hit> far, block;
    index_->far_items(query_cells(box), [&](std::uint32_t slot) {
        far.push_back({at(slot).order, slot});
    });
    by_key(far);
    std::size_t next_far = 0;
    auto offer = [&](std::uint32_t slot) {
        if (at(slot).order >= below) return;
        const ItemRef item = ref(slot);
        if (paints_into(item, box)) visit(item);
    };
    index_->blocks_top_down(
        query_cells(box),
        [&](std::uint32_t slot) {
            block.push_back({0, slot});
        },
        [&](IBox& query) {
            // The hits of a block lie scattered over the items' memory. Asked for all at
            // once before any is read, their orders arrive side by side rather than one
            // cache miss after another: on a coloured-in area a repaint's search meets
            // thousands of boxes for every pixel it looks at.
            for (const Hit& hit : block)
                __builtin_prefetch(&at(hit.second));
            for (Hit& hit : block)
                hit.first = at(hit.second).order;
            by_key(block);
            for (const Hit& hit : block) {
                while (next_far < far.size() && far[next_far].first > hit.first)
                    offer(far[next_far++].second);
                offer(hit.second);
            }
            block.clear();
            narrow(box);
            if (box.empty()) return false;
            query = query_cells(box);
            return true;
        });
    while (!box.empty() && next_far < far.size())
        offer(far[next_far++].second);
}

std::optional<Box> Surface::bounds(ItemId id) const {
    if (!find(id)) return std::nullopt;
    return canvas::bounds(ref(std::uint32_t(id - first_id_)).shape());
}

bool Surface::has_tag(ItemId id, std::string_view tag) const {
    const Item* item = find(id);
    const int t = tag_index(tag);
    return item && t >= 0 && (item->tags & (1u << t));
}

std::vector<std::string> Surface::tags(ItemId id) const {
    std::vector<std::string> out;
    const Item* item = find(id);
    if (!item) return out;
    for (std::size_t t = 0; t < tags_.size(); ++t) {
        if (item->tags & (1u << t)) out.push_back(tags_[t].name);
    }
    return out;
}

std::vector<ItemId> Surface::with_tag(std::string_view tag) const {
    std::vector<ItemId> out;
    const int t = tag_index(tag);
    if (t < 0) return out;
    for (const std::uint32_t slot : tags_[t].members)
        out.push_back(first_id_ + slot);
    return out;
}

std::vector<ItemId> Surface::stacking_order() const {
    std::vector<std::pair<std::uint64_t, ItemId>> all;
    all.reserve(items_->size());
    for (std::uint32_t slot = 0; slot < items_->size(); ++slot) {
        all.push_back({at(slot).order, first_id_ + slot});
    }
    return by_order(all);
}

}  // namespace canvas
