#pragma once

#include <QRect>
#include <algorithm>
#include <optional>
#include <random>
#include <span>

#include "app/codes.h"
#include "canvas/surface.h"

// What a random drawing is made of. Strokes are short freehand segments; shapes are
// rectangles and ellipses by turns; texts are "Pour" in the help's font. Shapes take any
// outline (none too), fill and width from 0, so that some draw only a fill or nothing at
// all; strokes are always blue or green, from 1 pixel wide.
struct DrawingMix {
    QRect area;             // where every item starts; their far ends may lie beyond
    int strokes = 8;        // of every ten items, on average; the rest are shapes
    int stroke_reach = 6;   // a stroke ends up to this far off its start, in x and in y
    bool scribble = false;  // each stroke goes on from the last, kept within the area
    int shape_reach = 90;   // a shape's second corner lies up to this far off its first
    int widest = 6;         // the widest outline or stroke
    int text_every = 500;   // one item in this many, on average, is a text; 0 for none
};

// The random drawings of the view's tests, from a seed so that a failure replays. Items
// added by one generator in several calls continue one sequence.
class RandomDrawing {
  public:
    explicit RandomDrawing(unsigned seed) : rng_(seed) {}

    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    canvas::Point point(const QRect& area) {
        const int x = number(area.left(), area.right());
        const int y = number(area.top(), area.bottom());
        return {x, y};
    }

    void add(canvas::Surface& s, int count, const DrawingMix& mix) {
        for (int i = 0; i < count; ++i) {
            if (mix.text_every > 0 && number(1, mix.text_every) == 1) {
                s.create_text(point(mix.area),
                              {.outline = "black", .font = "Arial 16 italic", .text = "Pour"});
            } else if (number(0, 9) < mix.strokes) {
                stroke(s, mix);
            } else {
                shape(s, mix);
            }
        }
    }

    // One random change of the kinds a user's gestures make: a new item of the mix more
    // than half the time, else new corners or a new style for any item, a pick and raise
    // under a point, a move of the group, its drop, and now and then the end of everything.
    void edit(canvas::Surface& s, const DrawingMix& mix) {
        static const char* const fills[] = {"", "pink", "#3060c0"};
        const canvas::ItemId any =
            s.size() ? s.next_id() - 1 - canvas::ItemId(number(0, int(s.size()) - 1)) : 0;
        const int op = number(0, 99);
        if (op < 58) {
            add(s, 1, mix);
        } else if (op < 70) {
            const canvas::Point box[] = {point(mix.area), point(mix.area)};
            s.set_coords(any, box);
        } else if (op < 76) {
            s.restyle(any, {.fill = fills[number(0, 2)], .width = number(0, mix.widest)});
        } else if (op < 86) {
            const canvas::Point p = point(mix.area);
            s.add_tag_overlapping(kMovingGroup, {p.x + 5, p.y + 5}, p);
            s.raise(kMovingGroup);
        } else if (op < 96) {
            s.move(kMovingGroup, number(-20, 20), number(-20, 20));
        } else if (op < 99) {
            s.remove_tag(kMovingGroup);
        } else {
            s.delete_all();
        }
    }

  private:
    // Half the strokes go on from the one before with its pen, as the motions of one freehand
    // line do, and a scribble's all do but for a new pen now and then; the others start
    // anywhere, with a pen of their own.
    void stroke(canvas::Surface& s, const DrawingMix& mix) {
        const bool goes_on = pen_ && (mix.scribble || number(0, 1) == 0);
        if (!goes_on || number(0, 7) == 0)
            style_ = {.outline = number(0, 1) ? "blue" : "green", .width = number(1, mix.widest)};
        const canvas::Point from = goes_on        ? *pen_
                                   : mix.scribble ? centre(mix.area)
                                                  : point(mix.area);
        const int r = mix.stroke_reach;
        canvas::Point to{from.x + number(-r, r), from.y + number(-r, r)};
        if (mix.scribble) {
            to = {std::clamp(to.x, mix.area.left(), mix.area.right()),
                  std::clamp(to.y, mix.area.top(), mix.area.bottom())};
        }
        // Now and then a stroke comes back to where it started, a line of three points.
        const canvas::Point line[] = {from, to, from};
        const bool back = !mix.scribble && number(0, 3) == 0;
        s.create_line(std::span(line).first(back ? 3 : 2), style_);
        pen_ = back ? std::optional<canvas::Point>() : to;
    }

    void shape(canvas::Surface& s, const DrawingMix& mix) {
        static const char* const outlines[] = {"", "blue", "green"};
        static const char* const fills[] = {"", "pink", "#204080"};
        const canvas::Point a = point(mix.area);
        const int r = mix.shape_reach;
        const canvas::Point b{a.x + number(-r, r), a.y + number(-r, r)};
        const char* outline = outlines[number(0, 2)];
        const char* fill = fills[number(0, 2)];
        const canvas::Options style{
            .outline = outline, .fill = fill, .width = number(0, mix.widest)};
        if (rectangle_next_) {
            s.create_rectangle(a, b, style);
        } else {
            s.create_ellipse(a, b, style);
        }
        rectangle_next_ = !rectangle_next_;
    }

    static canvas::Point centre(const QRect& r) { return {r.center().x(), r.center().y()}; }

    std::mt19937 rng_;
    std::optional<canvas::Point> pen_;  // where the last stroke ended
    canvas::Options style_;
    bool rectangle_next_ = true;
};
