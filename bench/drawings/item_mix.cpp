/*
 * Makes the benchmark's drawings as lists of MixItem, and the points they are tested with. Random
 * choices go through uniform and unit, which work on the engine's raw output, so adding, dropping
 * or reordering one draw changes what comes after it for the same seed. make_drawing picks the
 * generator: the mix and the scribble take segments from a StrokeWalker with an engine of its own,
 * while the other piles turn lists of points into lines through segments_of. edge_cases draws
 * nothing at random; its items and probes are fixed coordinates that must be moved together.
 */
#include "bench/drawings/item_mix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/drawings/dense_drawing.h"

namespace bench {
namespace {

constexpr canvas::Colour kPalette[] = {
    canvas::rgb(0, 0, 255),   canvas::rgb(0, 128, 0),     canvas::rgb(0, 0, 0),
    canvas::rgb(255, 0, 0),   canvas::rgb(255, 192, 203), canvas::rgb(144, 238, 144),
    canvas::rgb(160, 82, 45), canvas::rgb(128, 0, 128),
};
constexpr const char* kTexts[] = {"Pour dessiner click gauche  souris",
                                  "Pour déplacer les objets click droit souris"};

canvas::Colour pick_colour(std::mt19937_64& rng) {
    return kPalette[uniform(rng, 0, int(std::size(kPalette)) - 1)];
}

// Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53, so the
// result is exact and lies in [0, 1).
double unit(std::mt19937_64& rng) {
    return double(rng() >> 11) * 0x1.0p-53;
}

MixItem box_shape(std::mt19937_64& rng) {
    MixItem s;
    s.kind = uniform(rng, 0, 1) ? canvas::Kind::ellipse : canvas::Kind::rectangle;
    const int w = uniform(rng, 10, 200), h = uniform(rng, 10, 200);
    // The size is drawn first so that the position can be limited by it: a box 200 wide starts at
    // 1720 at most and ends on 1920.
    const int x = uniform(rng, 0, kAreaWidth - w), y = uniform(rng, 0, kAreaHeight - h);
    s.a = {x, y};
    s.b = {x + w, y + h};
    s.outline = pick_colour(rng);
    // The colour is drawn only when the coin says filled, so a hollow shape uses one draw fewer.
    // Its fill stays kNoColour.
    if (uniform(rng, 0, 1)) s.fill = pick_colour(rng);
    return s;
}

MixItem line(canvas::Point a, canvas::Point b, int width) {
    MixItem s;
    s.kind = canvas::Kind::line;
    s.a = a;
    s.b = b;
    s.width = width;
    return s;
}

MixItem box(canvas::Kind kind, canvas::Point a, canvas::Point b, int width, bool filled) {
    MixItem s;
    s.kind = kind;
    s.a = a;
    s.b = b;
    s.width = width;
    s.outline = kPalette[0];
    if (filled) s.fill = kPalette[1];
    return s;
}

MixItem text(canvas::Point centre, const char* words) {
    MixItem s;
    s.kind = canvas::Kind::text;
    s.a = centre;
    s.outline = kPalette[1];
    s.text = words;
    return s;
}

}  // namespace

int uniform(std::mt19937_64& rng, int lo, int hi) {
    // Widened to 64 bits because hi - lo can overflow an int. For -7 to 3 the span is 11, the
    // remainder runs from 0 to 10, and the result from -7 to 3. lo must not exceed hi: with hi =
    // lo - 1 the span would be 0 and the remainder undefined.
    const std::uint64_t span = std::uint64_t(std::int64_t{hi} - lo) + 1;
    return int(lo + std::int64_t(rng() % span));
}

canvas::Box pick_square(canvas::Point p) {
    return canvas::box_from_corners(p.x + 5.0, p.y + 5.0, p.x, p.y);
}

// Starting a stroke here makes position() valid before the first segment is asked for.
StrokeWalker::StrokeWalker(std::uint64_t seed, Steps steps) : rng_(seed), steps_(steps) {
    start_stroke();
}

void StrokeWalker::start_stroke() {
    // Braces evaluate their elements from left to right, so x is always drawn before y; plain
    // function arguments would not promise that.
    pos_ = {uniform(rng_, 0, kAreaWidth - 1), uniform(rng_, 0, kAreaHeight - 1)};
    heading_ = unit(rng_) * 2 * std::numbers::pi;
    left_in_stroke_ = uniform(rng_, 10, 150);
    colour_ = pick_colour(rng_);
}

MixItem StrokeWalker::next_segment() {
    // A count of 10 lets ten calls through, which see 10 down to 1; the eleventh sees 0 and starts
    // a new stroke. Without lifts the count is not even read.
    if (steps_.lifts && left_in_stroke_-- <= 0) start_stroke();
    // Turns by at most 0.35 radians, about 20 degrees, either way.
    heading_ += (unit(rng_) - 0.5) * 0.7;
    // The pointer moves by whole pixels: a step is rounded, and drawn again when rounding
    // takes its length out of range. A step that would leave the area turns back off the
    // edge it would cross.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const double length = steps_.shortest + (steps_.longest - steps_.shortest) * unit(rng_);
        const int dx = int(std::lround(length * std::cos(heading_)));
        const int dy = int(std::lround(length * std::sin(heading_)));
        const double got = std::hypot(dx, dy);
        // A length of 2.1 at 45 degrees rounds to a step of (1, 1), only 1.41 long, and is drawn
        // again when the shortest is 2.
        if (got < steps_.shortest || got > steps_.longest) continue;
        const canvas::Point to{pos_.x + dx, pos_.y + dy};
        const bool out_x = to.x < 0 || to.x >= kAreaWidth, out_y = to.y < 0 || to.y >= kAreaHeight;
        // pi - heading reverses the horizontal part and keeps the vertical; -heading does the
        // opposite. In a corner both apply. pos_ has not moved yet, so the next attempt leaves
        // from the same point.
        if (out_x) heading_ = std::numbers::pi - heading_;
        if (out_y) heading_ = -heading_;
        if (out_x || out_y) continue;
        MixItem s = line(pos_, to, 3);
        s.outline = colour_;
        pos_ = to;
        return s;
    }
    // After 50 failed attempts, the zero count makes a lifting pen start a new stroke in the
    // repeated call. A pen that does not lift ignores the count and tries again from the same
    // point with another small turn.
    left_in_stroke_ = 0;
    return next_segment();
}

std::vector<MixItem> make_mix(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    StrokeWalker pen(seed * 7919 + 1);
    // 1000 items get 2 texts and a million get 12. The test in the loop holds where (i + 1) *
    // texts / n steps up to the next whole number: for 1000 items at i = 499 and i = 999.
    const std::size_t texts = 2 + n / 100000;
    std::vector<MixItem> mix;
    mix.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The texts are spread evenly through the drawing, as help texts written now and then.
        if ((i + 1) * texts / n != i * texts / n) {
            // mix.size() equals i here, so the phrase follows the parity of the item's index.
            mix.push_back(
                text({uniform(rng, 200, kAreaWidth - 200), uniform(rng, 20, kAreaHeight - 20)},
                     kTexts[mix.size() % 2]));
        } else if (uniform(rng, 0, 9) == 0) {
            mix.push_back(box_shape(rng));
        } else {
            mix.push_back(pen.next_segment());
        }
    }
    return mix;
}

namespace {

struct DrawingName {
    Drawing drawing;
    const char* suffix;  // after a scenario's name
    const char* label;   // in the report
};

// A new Drawing needs a row here and a case in make_drawing; without the row, name_of falls back
// to the first one and it would share the mix's names.
constexpr DrawingName kDrawingNames[] = {
    {Drawing::mix, "", "mix"},
    {Drawing::criss_cross, "_crisscross", "criss-cross"},
    {Drawing::scribble, "_scribble", "scribble"},
    {Drawing::colouring_in, "_colouring", "colouring in"},
    {Drawing::hatching, "_hatching", "hatching"},
};

const DrawingName& name_of(Drawing d) {
    for (const DrawingName& n : kDrawingNames) {
        if (n.drawing == d) return n;
    }
    return kDrawingNames[0];
}

}  // namespace

std::string drawing_suffix(Drawing d) {
    return name_of(d).suffix;
}

std::string drawing_label(Drawing d) {
    return name_of(d).label;
}

namespace {

// The segments of strokes, one item each, as a freehand line makes them, in one colour.
std::vector<MixItem> segments_of(const std::vector<std::vector<canvas::Point>>& strokes,
                                 std::size_t n) {
    std::vector<MixItem> items;
    items.reserve(n);
    for (const std::vector<canvas::Point>& points : strokes) {
        // Starts at the second point, so k points give k - 1 segments, a stroke of one point or
        // none gives nothing, and no line joins one stroke to the next. Points left over once n
        // items exist are dropped.
        for (std::size_t i = 1; i < points.size() && items.size() < n; ++i) {
            MixItem s = line(points[i - 1], points[i], 3);
            s.outline = kPalette[0];
            items.push_back(s);
        }
    }
    return items;
}

}  // namespace

std::vector<MixItem> make_criss_cross(std::size_t n, std::uint64_t seed) {
    // One unbroken stroke of n segments needs n + 1 points.
    return segments_of({criss_cross(n + 1, kPileFrom, kPileTo, seed)}, n);
}

std::vector<MixItem> make_colouring_in(std::size_t n, std::uint64_t seed) {
    return segments_of({colouring_in(n + 1, kPileFrom, kPileTo, seed)}, n);
}

std::vector<MixItem> make_hatching(std::size_t n, std::uint64_t seed) {
    return segments_of(hatching(n, kPileFrom, kPileTo, seed), n);
}

std::vector<MixItem> make_scribble(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    StrokeWalker hand(seed * 7919 + 3, {.shortest = 3, .longest = 6, .lifts = false});
    // 1000 items include 100 shapes; from 3000 items on it is 300, and below 10 there are none.
    // Never more than n / 10, so n - shapes cannot wrap around.
    const std::size_t shapes = std::min<std::size_t>(300, n / 10);
    std::vector<MixItem> items;
    items.reserve(n);
    while (items.size() < n - shapes)
        items.push_back(hand.next_segment());
    while (items.size() < n) {
        MixItem s = box_shape(rng);
        s.width = uniform(rng, 3, 10);
        items.push_back(s);
    }
    return items;
}

// Leaves the seed at each generator's default, so the drawing and n alone determine the items;
// items_for relies on this when it caches by those two.
std::vector<MixItem> make_drawing(Drawing d, std::size_t n) {
    switch (d) {
        case Drawing::mix:
            return make_mix(n);
        case Drawing::criss_cross:
            return make_criss_cross(n);
        case Drawing::scribble:
            return make_scribble(n);
        case Drawing::colouring_in:
            return make_colouring_in(n);
        case Drawing::hatching:
            return make_hatching(n);
    }
    return {};
}

EdgeCases edge_cases() {
    using canvas::Kind;
    EdgeCases e;
    auto& it = e.items;
    auto& pr = e.probes;
    auto sweep = [&](canvas::Point from, int dx, int dy, int steps) {
        // Both ends are included: steps of 8 give 9 probes.
        for (int i = 0; i <= steps; ++i)
            pr.push_back({from.x + i * dx, from.y + i * dy});
    };
    // Lines of no length draw nothing.
    it.push_back(line({100, 100}, {100, 100}, 3));
    // From (94, 94) the pick square ends at 99, short of the point; from (95, 95) its corner lies
    // on it.
    sweep({94, 94}, 1, 1, 8);
    // A 2-pixel band has its edges on whole pixels, so integer points lie exactly one pixel
    // from it; pick squares from above end exactly on its edge.
    it.push_back(line({200, 100}, {220, 100}, 2));
    // The band covers y from 99 to 101 and the probes y from 92 to 104. The square from 94 ends on
    // 99, and the points at 98 and 102 are one pixel away.
    sweep({210, 92}, 0, 1, 12);
    sweep({192, 100}, 1, 0, 32);
    sweep({192, 95}, 1, 0, 32);
    it.push_back(line({300, 100}, {340, 140}, 3));
    sweep({296, 104}, 1, 0, 14);
    sweep({340, 134}, 0, 1, 12);
    // Hollow and filled boxes with odd and even outlines: the band's edges, the inside.
    it.push_back(box(Kind::rectangle, {400, 100}, {500, 200}, 3, false));
    it.push_back(box(Kind::rectangle, {550, 100}, {650, 200}, 3, true));
    it.push_back(box(Kind::ellipse, {700, 100}, {800, 200}, 3, false));
    it.push_back(box(Kind::ellipse, {850, 100}, {950, 200}, 3, true));
    it.push_back(box(Kind::rectangle, {400, 300}, {500, 400}, 2, false));
    it.push_back(box(Kind::ellipse, {700, 300}, {800, 400}, 2, false));
    // The boxes are 100 by 100, so an offset of 50 is the middle of a side. At y0 = 300 only 400
    // and 700 have a box; the probes around 550 and 850 there fall on empty ground.
    for (const int x0 : {400, 550, 700, 850}) {
        for (const int y0 : {100, 300}) {
            sweep({x0 - 8, y0 + 50}, 1, 0, 16);   // across the left edge
            sweep({x0 + 50, y0 - 8}, 0, 1, 16);   // across the top edge
            sweep({x0 + 25, y0 + 25}, 1, 1, 25);  // from inside to the centre
            sweep({x0 + 4, y0 + 4}, 1, 1, 14);    // across a corner, inside
            sweep({x0 - 6, y0 - 6}, 1, 1, 6);     // across a corner, outside
        }
    }
    // Shapes too small to have an inside, and a flat ellipse.
    it.push_back(box(Kind::rectangle, {1000, 100}, {1002, 102}, 3, false));
    it.push_back(box(Kind::rectangle, {1050, 100}, {1050, 100}, 3, false));
    it.push_back(box(Kind::ellipse, {1100, 100}, {1100, 200}, 3, false));
    sweep({994, 101}, 1, 0, 12);
    sweep({1044, 94}, 1, 1, 12);
    sweep({1094, 150}, 1, 0, 12);
    // A stack: a filled rectangle under a hollow ellipse under a line.
    it.push_back(box(Kind::rectangle, {1200, 100}, {1300, 200}, 3, true));
    it.push_back(box(Kind::ellipse, {1200, 100}, {1300, 200}, 3, false));
    it.push_back(line({1200, 150}, {1300, 150}, 3));
    // Goes from outside the corner into the rectangle, over the ellipse's curve near (1215, 115)
    // and onto the line at (1250, 150), so the topmost item changes along the way.
    sweep({1196, 96}, 1, 1, 60);
    // Texts: across the top and left edges of their boxes and through the centre.
    it.push_back(text({260, 500}, kTexts[0]));
    it.push_back(text({600, 560}, kTexts[1]));
    sweep({260, 480}, 0, 1, 40);
    sweep({60, 500}, 1, 0, 80);
    sweep({600, 540}, 0, 1, 40);
    sweep({380, 555}, 1, 0, 60);
    return e;
}

// The first count / 2 points are random and the rest lie near items: 2 and 3 for a count of 5. An
// empty mix yields only the random half. Points near items are not clamped and may lie outside the
// area.
std::vector<canvas::Point> probe_points(const std::vector<MixItem>& mix, std::size_t count,
                                        std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<canvas::Point> out;
    out.reserve(count);
    while (out.size() < count / 2)
        out.push_back({uniform(rng, 0, kAreaWidth - 1), uniform(rng, 0, kAreaHeight - 1)});
    while (out.size() < count && !mix.empty()) {
        const MixItem& s = mix[std::size_t(uniform(rng, 0, int(mix.size()) - 1))];
        // The step is 1 or 2 pixels across an edge, to land on both sides of it.
        const int d = uniform(rng, -7, 3);
        // d reaches 7 pixels before an edge but only 3 past it, since the pick square extends 5
        // right and down: a press 5 pixels before the edge still touches it.
        if (s.kind == canvas::Kind::line) {
            // Steps onward from b, away from a: a line from x = 10 to x = 4 is probed from 4 down
            // to 1.
            const int sx = s.b.x >= s.a.x ? 1 : -1;
            out.push_back({s.b.x + sx * uniform(rng, 0, 3), s.b.y + d});
        } else if (s.kind == canvas::Kind::text) {
            out.push_back({s.a.x + uniform(rng, -200, 200), s.a.y + uniform(rng, -14, 14)});
        } else {
            const int cy = (s.a.y + s.b.y) / 2, cx = (s.a.x + s.b.x) / 2;
            switch (uniform(rng, 0, 3)) {
                case 0:
                    out.push_back({s.a.x + d, cy});
                    break;
                case 1:
                    out.push_back({cx, s.a.y + d});
                    break;
                case 2:
                    out.push_back({cx + d, cy + d});
                    break;
                default: {
                    // Near the ellipse's curve, or the rectangle's corner, on the diagonal.
                    const double k = s.kind == canvas::Kind::ellipse ? 1 - std::sqrt(0.5) : 0;
                    // For an ellipse in a 100-pixel box, k is about 0.293 and the shift from the
                    // corner 15 pixels, where the curve crosses the diagonal. A rectangle's k of 0
                    // stays at the corner.
                    const int x = s.a.x + int(std::lround(k * (cx - s.a.x))) + d;
                    const int y = s.a.y + int(std::lround(k * (cy - s.a.y))) + d;
                    out.push_back({x, y});
                }
            }
        }
    }
    return out;
}

}  // namespace bench
