#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "canvas/colour.h"
#include "canvas/geometry.h"
#include "canvas/style_table.h"

// The drawing surface: a retained canvas that owns every item. Items are rectangles,
// ellipses, lines and texts, each with an identifier, coordinates, a style and a set of
// tags; every new item goes on top of the stacking order. Nothing here knows of a window
// toolkit: a view paints the items and supplies the one thing the surface cannot work out
// alone, the size of a text in its font.
namespace canvas {

// Whether a surface stops a change made on a thread other than its own: in debug builds, and
// in the sanitizer builds, which define PINTAVO_THREAD_CHECKS so that the tests run it.
#if !defined(NDEBUG) || defined(PINTAVO_THREAD_CHECKS)
inline constexpr bool kChecksThreads = true;
#else
inline constexpr bool kChecksThreads = false;
#endif

// The index of where the items lie, private to this library (canvas/spatial_index.h).
class SpatialIndex;
struct IBox;

// Identifiers count up from 1 and are never reused, not even after every item is deleted.
using ItemId = std::uint64_t;

// The options of a new item or of a restyle. An option left out takes the default when an
// item is created (black outline or line, no fill, width 1, no text) and stays as it was
// when an item is restyled. Colours are texts (see parse_colour); the empty text means no
// colour, which as a fill means no fill. A colour text that names no colour is ignored.
struct Options {
    std::optional<std::string> outline = {};  // of a rectangle or ellipse; colour of a line or text
    std::optional<std::string> fill = {};     // inside of a rectangle or ellipse
    std::optional<int> width = {};            // outline or line width in pixels, at least 0
    std::optional<std::string> font = {};     // such as "Arial 16 italic"
    std::optional<std::string> text = {};
};

// A text's extent in its font: the layout box that the drawn area uses, and the box the
// glyphs' ink may reach, both relative to the centre point. Ink can stick out of the
// layout box, as italic glyphs do.
struct TextExtents {
    double width = 0;
    double height = 0;
    Box ink;
};
using TextMeasure = std::function<TextExtents(std::string_view text, std::string_view font)>;

// What the geometry needs of an item of the kind, with its points (a rectangle's or an
// ellipse's corners ordered), its outline or line width, whether it draws a fill, and for a
// text its extent. Every item becomes a Shape through here, also in the benchmark's other
// stores of items, so that they all test the same drawn area.
inline Shape item_shape(Kind kind, std::span<const Point> points, int width, bool filled,
                        const TextExtents& text = {}) {
    Shape s;
    s.kind = kind;
    s.points = points;
    s.width = width;
    s.filled = filled;
    if (kind == Kind::text) {
        s.text_width = text.width;
        s.text_height = text.height;
    }
    return s;
}

// A read-only look at one item, valid until the surface next changes.
struct ItemRef {
    ItemId id = 0;
    Kind kind = Kind::rectangle;
    std::span<const Point> points;
    Colour outline = kBlack;
    Colour fill = kNoColour;
    int width = 1;
    std::string_view font;
    std::string_view text;
    TextExtents extents;
    std::uint64_t order = 0;  // higher is nearer the top
    // A segment's neighbours where it meets them: the first point of the segment created just
    // before it, when that one ends where this one starts, and the last point of the one
    // created just after it, when that one starts where this one ends, both lines of two
    // points, the same style and some length, wherever they lie in the stacking order. The
    // motions of one freehand line make them so.
    std::optional<Point> joined_from, joined_to;
    // joined_from, while the segment before lies right below this one in the stacking order:
    // a painter draws the two as one stroke where they meet, filling the wedge that their
    // butt ends leave on the outside of a gentle bend (see canvas::joint_corners). Nothing
    // for every other item.
    std::optional<Point> continues_from;

    Shape shape() const;
    // Where the item can leave paint: its drawn area, and for a text its glyphs' ink too.
    Box paint_bounds() const;
    // A box that holds paint_bounds, quicker to work out for the questions asked of every
    // item a repaint meets: a stroke's band reaches no further than half its width beyond
    // its points.
    Box reach() const;
    // Where the joint at the segment's start (`end` false) or end (true) with the neighbour
    // there may leave paint beyond the bands: the box of the triangle that fills a gentle
    // bend (see canvas::joint_box), which paint_bounds holds; empty where the segment meets no
    // neighbour, or bends sharply there.
    Box joint_bounds(bool end) const;
};

// Told of every change, so that a view can repaint what changed.
class SurfaceObserver {
  public:
    virtual ~SurfaceObserver() = default;
    virtual void item_created(const ItemRef& item) = 0;
    // The item's coordinates or style changed; old_paint_bounds is where it was.
    virtual void item_changed(const ItemRef& item, const Box& old_paint_bounds) = 0;
    // The item moved by (dx, dy) and nothing else about it changed. An observer that
    // makes nothing of the shift sees a change like any other.
    virtual void item_moved(const ItemRef& item, const Box& old_paint_bounds, std::int64_t dx,
                            std::int64_t dy) {
        (void)dx, (void)dy;
        item_changed(item, old_paint_bounds);
    }
    // The item moved up the stacking order, from old_order, without changing its shape.
    virtual void item_raised(const ItemRef& item, std::uint64_t old_order) = 0;
    virtual void all_deleted() = 0;
};

// Costs, with n items on the surface and k items concerned: creating an item is O(log b)
// for an index block of b items, and every b-th creation seals a block, which may merge
// two sealed blocks of up to 2 b items each; set_coords and restyle are O(log b) for the
// first change of an item after a query and O(1) after that (the index takes the item
// back at the next query); tagging one item is O(1); raising a tag sorts its items,
// O(k log k), and takes them out of their blocks; moving and untagging touch only the
// tagged items, O(k); the item at a point searches the index's blocks from the top and
// stops at the first that holds a hit, typically one or two; region queries ask each
// block, a few small ones near the top and one per 4 b items below, and sort their hits;
// deleting every item frees them, O(n).
class Surface {
  public:
    // The index block size trades the speed of region queries against that of the search
    // for the topmost item; tests make it small to exercise the index's blocks.
    explicit Surface(TextMeasure measure = {}, std::size_t index_block = 4096);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void set_observer(SurfaceObserver* observer) {
        check_thread("set_observer");
        observer_ = observer;
    }

    // Rectangles and ellipses take two opposite corners in either order and keep them
    // ordered; a line takes two or more points; a text takes its centre. Too few points
    // create nothing and give 0.
    ItemId create_rectangle(Point a, Point b, const Options& options = {});
    ItemId create_ellipse(Point a, Point b, const Options& options = {});
    ItemId create_line(std::span<const Point> points, const Options& options = {});
    ItemId create_text(Point centre, const Options& options = {});

    // New coordinates of the item's kind (two corners, two or more points, one centre).
    // Does nothing for an identifier that no longer exists or a wrong number of points.
    void set_coords(ItemId id, std::span<const Point> points);
    void restyle(ItemId id, const Options& options);

    // Adds the tag to every item whose drawn area shares area with the rectangle that has
    // the two points as opposite corners, in either order.
    //
    // A surface knows up to 32 tag names, the first 32 it is given, for its whole life:
    // each is one bit of every item's record, which stays as small as a freehand drawing
    // of a million items needs. A 33rd name throws std::length_error and tags nothing.
    void add_tag_overlapping(std::string_view tag, Point a, Point b);
    // Adds the tag to one item; a 33rd tag name throws, as above.
    void add_tag(ItemId id, std::string_view tag);
    // Raises every item carrying the tag to the top, keeping their order among themselves.
    void raise(std::string_view tag);
    // Moves every item carrying the tag by the vector.
    void move(std::string_view tag, std::int64_t dx, std::int64_t dy);
    // Takes the tag off every item that carries it.
    void remove_tag(std::string_view tag);
    void delete_all();

    // The topmost item whose drawn area lies within one pixel of the point.
    std::optional<ItemId> item_at(Point p) const;
    // The items whose paint may fall into the box, bottom first.
    std::vector<ItemId> items_in(const Box& region) const;
    // Calls visit(item) for the items whose paint may fall into the box, from the top of
    // the stacking order down. Now and then narrow(box) is asked what part of the box is
    // still worth searching, and may shrink it; an empty box ends the search. A repaint that
    // finds most of the box painted over by the items it has seen looks further only where
    // it is not, and stops once it is wholly painted over, however many items lie below.
    //
    // Only the items below `below` in the stacking order are visited. The search only reads,
    // so that threads may search at once: the surface must be settled below `below` first
    // (see settle_below), and a search of what is not stops the program. Those above it that
    // changed need not be: a search of what lies below a dragged group leaves the group out of
    // the index for the whole drag, where putting it back after every motion would cost what
    // the motion does again.
    void items_from_top(const Box& region, const std::function<void(const ItemRef&)>& visit,
                        const std::function<void(Box&)>& narrow,
                        std::uint64_t below = UINT64_MAX) const;
    // The items whose drawn area shares area with the box, bottom first.
    std::vector<ItemId> items_overlapping(const Box& box) const;

    std::optional<ItemRef> item(ItemId id) const;
    std::optional<Box> bounds(ItemId id) const;  // of the drawn area
    bool has_tag(ItemId id, std::string_view tag) const;
    std::vector<std::string> tags(ItemId id) const;
    std::vector<ItemId> with_tag(std::string_view tag) const;  // in no particular order
    std::vector<ItemId> stacking_order() const;                // every item, bottom first
    std::size_t size() const;
    ItemId next_id() const;
    // Above the stacking key of every item there is.
    std::uint64_t next_order() const { return next_order_; }

    // The other queries bring the index up to date with what changed since the last of them,
    // on the thread that changes the surface. Threads that query at once need it done first:
    // after this, and until the next change, queries only read.
    void settle();
    // The same for the items below `order` alone, as items_from_top needs it: threads that
    // search below it at once need this done first.
    void settle_below(std::uint64_t order);

    // Points are kept within +/- kCoordLimit; this clamps a point into that range.
    static Point clamp_point(std::int64_t x, std::int64_t y);

  private:
    struct Item;
    struct Extra;
    class Items;  // Item by slot, in large blocks
    struct Tag {
        std::string name;
        std::vector<std::uint32_t> members;  // slots of the items that carry it
    };

    ItemId add(Item item, std::span<const Point> points, const Options& options);
    // Stops the program where `what` runs on another thread than the one that made the
    // surface, where kChecksThreads.
    void check_thread(const char* what) const;
    // Takes an item out of the index before its place or stacking changes, and puts a
    // floating one back.
    void unindex(std::uint32_t slot);
    void put_back(std::uint32_t slot) const;
    // What settle does, for the queries of the thread that changes the surface, which bring
    // the index up to date as they go.
    void catch_up() const;
    Shape shape_of(const Item& item) const;
    IBox index_box(std::uint32_t slot) const;
    Item& at(std::uint32_t slot);
    const Item& at(std::uint32_t slot) const;
    bool holds(ItemId id) const;
    Item* find(ItemId id);
    const Item* find(ItemId id) const;
    ItemRef ref(std::uint32_t slot) const;
    void apply(Item& item, const Options& options);
    void measure_text(Item& item);
    std::uint32_t new_extra(Item& item);
    std::span<Point> points_of(Item& item);
    // Copies the points into the item's own, which must be as many, clamped into the
    // coordinate range, with a rectangle's or an ellipse's corners ordered.
    void store_points(Item& item, std::span<const Point> points);
    std::span<const Point> points_of(const Item& item) const;
    // The one walk of the region queries: calls found(slot) for every item near the box
    // that passes test(slot), in the order the index finds them.
    template <class Test, class Found>
    void each_hit(const Box& box, const Test& test, const Found& found) const;
    template <class Test>
    std::vector<ItemId> hits_bottom_first(const Box& box, const Test& test) const;
    // The tests: the drawn area shares area with the box; the paint may fall into it.
    auto overlapping(const Box& box) const;
    auto painting_into(const Box& region) const;
    int tag_index(std::string_view tag) const;
    int intern_tag(std::string_view tag);
    void tag_slot(std::uint32_t slot, int tag);

    // Stored per item, kept small because a freehand drawing holds one item per mouse
    // motion. Lines of more than two points and texts keep the rest in an Extra. A text
    // uses one point and a line whose points lie in its Extra uses none, so the number of
    // the Extra takes the place of the second point. The style is a number in styles_.
    struct Item {
        Point p[2];
        std::uint64_t order = 0;
        std::uint32_t tags = 0;  // one bit per interned tag name
        std::uint32_t style : StyleTable::kBits = 0;
        std::uint32_t kind_bits : 3 = 0;
        // Whether the index holds the item, or it waits in `floating_` to be put back; part
        // of the index's cache, which const queries bring up to date.
        mutable std::uint32_t index_state : 2 = kUnindexed;
        // A line whose points lie in its Extra, which it then keeps.
        std::uint32_t points_apart : 1 = 0;
        static constexpr std::uint8_t kUnindexed = 0, kIndexed = 1, kFloating = 2;

        explicit Item(Kind k) : kind_bits(std::uint32_t(k)) {}
        Kind kind() const { return Kind(kind_bits); }
        std::uint32_t extra() const { return std::uint32_t(p[1].x); }
    };
    static_assert(sizeof(Item) == 32);
    struct Extra {
        std::vector<Point> points;
        std::string font;
        std::string text;
        TextExtents extents;
    };

    TextMeasure measure_;
    SurfaceObserver* observer_ = nullptr;
    std::unique_ptr<Items> items_;  // slot i holds identifier first_id_ + i
    // The thread that made the surface, the GUI thread in the program.
    std::thread::id owner_ = std::this_thread::get_id();
    std::deque<Extra> extras_;
    StyleTable styles_;
    ItemId first_id_ = 1;
    std::uint64_t next_order_ = 1;
    std::vector<Tag> tags_;  // at most 32 names, one bit each in Item::tags
    // The index is a cache of where the items are, which every query brings up to date
    // first: const queries change it through the pointer, and `floating_`, mutable.
    std::unique_ptr<SpatialIndex> index_;
    mutable std::vector<std::uint32_t> floating_;
    // No item below this in the stacking order waits in `floating_`.
    mutable std::uint64_t settled_below_ = UINT64_MAX;
};

}  // namespace canvas
