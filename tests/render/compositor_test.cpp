#include "render/compositor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "app/codes.h"
#include "render/qt_conversions/fonts.h"
#include "render/raster/surface_paint.h"
#include "support/drawings/dense_drawing.h"
#include "test_support/image_difference.h"
#include "test_support/pixel_ratios.h"
#include "test_support/random_drawing.h"

namespace render {
namespace {

QImage screen_image(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

// A compositor with a screen of its own: it paints just the rectangles it asked for, as a
// widget would, in logical pixels, into an image that outlives the paints.
class Screen {
  public:
    Screen(canvas::Surface& surface, QSize size, qreal ratio = 1)
        : compositor_(surface, Qt::white, [this](const QRect& r) { asked_ |= r; }),
          image_(screen_image(size, ratio)),
          size_(size) {
        surface.set_observer(&compositor_);
        compositor_.resize(size, ratio, image_.format());
        image_.fill(Qt::gray);
        asked_ = QRect(QPoint(0, 0), size);
    }
    const QImage& show() {
        QPainter p(&image_);
        compositor_.paint(p, asked_);
        asked_ = {};
        return image_;
    }
    // As an expose does: all of the screen again, from the base.
    const QImage& show_all() {
        asked_ = QRect(QPoint(0, 0), size_);
        return show();
    }
    Compositor& compositor() { return compositor_; }

  private:
    Compositor compositor_;
    QImage image_;
    QSize size_;
    QRegion asked_;
};

QImage fresh(const canvas::Surface& s, QSize size, qreal ratio = 1) {
    QImage image = screen_image(size, ratio);
    QPainter p(&image);
    paint_every_item(p, s, QRect(QPoint(0, 0), size), Qt::white);
    return image;
}

class CompositorAtRatio : public ::testing::TestWithParam<PixelRatio> {};

INSTANTIATE_TEST_SUITE_P(Screens, CompositorAtRatio, ::testing::ValuesIn(kPixelRatios),
                         [](const ::testing::TestParamInfo<PixelRatio>& info) {
                             return std::string(info.param.name);
                         });

// Painting only what the compositor asked to repaint leaves the screen as a fresh paint of
// the whole surface would, within what culling leaves, after any series of changes: nothing
// it changed goes unasked, at any ratio of device pixels to the canvas's.
TEST_P(CompositorAtRatio, AsksToRepaintAllThatChanged) {
    canvas::Surface s(measure_text);
    const QSize size(240, 180);
    const qreal ratio = GetParam().ratio;
    Screen screen(s, size, ratio);
    RandomDrawing drawing(21);
    // A pile of long strokes, then shapes and strokes over it, picked, moved and changed.
    const std::vector<canvas::Point> pile = criss_cross(300, {10, 10}, {230, 170});
    for (std::size_t i = 1; i < pile.size(); ++i) {
        const canvas::Point stroke[] = {pile[i - 1], pile[i]};
        s.create_line(stroke, {.outline = "blue", .width = drawing.number(1, 8)});
    }
    const DrawingMix mix{.area = QRect(QPoint(-10, -10), QPoint(250, 190)),
                         .strokes = 6,
                         .stroke_reach = 40,
                         .shape_reach = 60,
                         .widest = 10,
                         .text_every = 30};
    for (int step = 0; step < 300; ++step) {
        drawing.edit(s, mix);
        if (step % 3 == 0) {
            screen.compositor().drag_rested();
            ASSERT_EQ(image_difference(screen.show(), fresh(s, size, ratio), kCulledLevels).text(),
                      "")
                << "step " << step;
        } else {
            screen.show();
        }
    }
}

// A group raised out of a dense pile hides most of where it lay, which is composed only as
// its drag uncovers it, or in the idle time before: every paint of the drag, through its
// layer, shows the pile around the group as a fresh paint does, within the layer's rounding,
// and once the drag rests the whole screen equals a fresh paint, within what culling leaves.
// What the idle time between the press and the drag left of all that the group hid, the
// drag's first motion composes, so that the motions after it compose nothing. A drag that
// rests and then moves on shows the pile right too, and so does the next press, on a group
// that takes in part of the one before. Where a move by whole canvas pixels is not one by
// whole device pixels, at a fractional ratio, the group is drawn item by item instead, exactly,
// and each motion composes what it uncovers.
TEST_P(CompositorAtRatio, ADragComposesWhatItUncovers) {
    const qreal ratio = GetParam().ratio;
    const bool layered = ratio == std::floor(ratio);
    // How many pieces of the hidden damage the idle time composes before each drag: none, one
    // (a motion comes while it is under way), or all of them.
    for (const int idle_pieces : {0, 1, 1000}) {
        SCOPED_TRACE("pieces composed before the drag: " + std::to_string(idle_pieces));
        canvas::Surface s(measure_text);
        const QSize size(240, 180);
        Screen screen(s, size, ratio);
        const std::vector<canvas::Point> pile = criss_cross(4500, {10, 10}, {230, 170});
        for (std::size_t i = 1; i < pile.size(); ++i) {
            const canvas::Point stroke[] = {pile[i - 1], pile[i]};
            s.create_line(stroke, {.outline = i % 2 ? "blue" : "green", .width = 3});
        }
        screen.show();
        Compositor& c = screen.compositor();
        for (const canvas::Point p :
             {canvas::Point{120, 90}, canvas::Point{60, 50}, canvas::Point{70, 55}}) {
            s.add_tag_overlapping(kMovingGroup, {p.x + 5, p.y + 5}, p);
            s.raise(kMovingGroup);
            ASSERT_GE(s.with_tag(kMovingGroup).size(), 64u) << "a group large enough for a layer";
            ASSERT_EQ(image_difference(screen.show(), fresh(s, size, ratio), kCulledLevels).text(),
                      "");
            ASSERT_TRUE(c.damaged()) << "the group hides damage";
            const std::uint64_t painted = c.work().pixels_composed;
            for (int piece = 0; piece < idle_pieces && c.prepaint(std::chrono::microseconds(0));
                 ++piece) {
            }
            EXPECT_EQ(c.work().pixels_composed, painted) << "idle work is counted apart";
            if (idle_pieces != 1) {
                EXPECT_EQ(c.damaged(), idle_pieces == 0);
            }
            int motion = 0;
            std::uint64_t composed = 0;
            for (const auto& [dx, dy] :
                 {std::pair{3, 2}, {3, 2}, {2, 5}, {9, -4}, {-17, -5}, {40, 30}, {-6, 1}, {2, 2}}) {
                s.move(kMovingGroup, dx, dy);
                const ImageDifference d = image_difference(screen.show(), fresh(s, size, ratio));
                ASSERT_LE(d.worst, layered ? 3 : kCulledLevels)
                    << "after (" << dx << ", " << dy << "): " << d;
                EXPECT_EQ(c.mode() == Compositor::Mode::dragging, layered);
                // The first motion composed all that the group hid and the idle time left;
                // the others compose nothing.
                if (!layered) {
                    // Nothing to count.
                } else if (motion == 0) {
                    composed = c.work().pixels_composed;
                    if (idle_pieces > 1) {
                        EXPECT_EQ(composed, painted);
                    }
                    EXPECT_FALSE(c.damaged());
                }
                if (layered && motion < 4) {
                    EXPECT_EQ(c.work().pixels_composed, composed);
                }
                if (++motion == 4) {
                    c.drag_rested();
                    ASSERT_EQ(image_difference(screen.show(), fresh(s, size, ratio), kCulledLevels)
                                  .text(),
                              "")
                        << "at a rest";
                }
            }
            s.remove_tag(kMovingGroup);
            c.drag_rested();
            ASSERT_EQ(image_difference(screen.show(), fresh(s, size, ratio), kCulledLevels).text(),
                      "");
            ASSERT_EQ(c.invariant_violations(), "");
        }
    }
}

// Idle time composes hidden damage a piece of at most 16 tiles of device pixels at a time,
// and what it composes is what the paints would have: once the square that hid it has moved
// away, the screen shows what it shows when the paints alone composed it, and what a fresh
// paint shows, within what culling leaves.
TEST_P(CompositorAtRatio, IdleTimeComposesHiddenDamageInPieces) {
    const QSize size(240, 180);
    const qreal ratio = GetParam().ratio;
    QImage expected;
    const auto run = [&](bool idle) {
        canvas::Surface s(measure_text);
        Compositor c(s, Qt::white, [](const QRect&) {});
        s.set_observer(&c);
        c.resize(size, ratio, QImage::Format_RGB32);
        QImage screen = screen_image(size, ratio);
        const auto show_all = [&] {
            QPainter p(&screen);
            c.paint(p, QRect(QPoint(0, 0), size));
        };
        // A filled square under a pile, raised above it, hides all it covers.
        s.add_tag(s.create_rectangle({40, 30}, {200, 150}, {.fill = "pink"}), kMovingGroup);
        const std::vector<canvas::Point> pile = criss_cross(2000, {10, 10}, {230, 170});
        for (std::size_t i = 1; i < pile.size(); ++i) {
            const canvas::Point stroke[] = {pile[i - 1], pile[i]};
            s.create_line(stroke, {.outline = i % 2 ? "blue" : "green", .width = 3});
        }
        show_all();
        s.raise(kMovingGroup);
        show_all();
        EXPECT_TRUE(c.damaged());
        int pieces = 0;
        std::uint64_t composed = 0;
        for (bool more = idle; more; ++pieces) {
            more = c.prepaint(std::chrono::microseconds(0));
            EXPECT_LE(c.idle_work().pixels_composed - composed, 16u * 16 * 16);
            composed = c.idle_work().pixels_composed;
        }
        if (idle) {
            EXPECT_GT(pieces, 1);
            EXPECT_FALSE(c.damaged());
            EXPECT_FALSE(c.prepaint(std::chrono::microseconds(1000)));
        }
        const std::uint64_t painted = c.work().pixels_composed;
        s.move(kMovingGroup, 400, 0);
        show_all();
        if (idle) {
            EXPECT_EQ(c.work().pixels_composed, painted) << "nothing was left";
        }
        EXPECT_EQ(c.invariant_violations(), "");
        expected = fresh(s, size, ratio);
        s.set_observer(nullptr);
        return screen;
    };
    const QImage composed_idle = run(true);
    EXPECT_EQ(image_difference(composed_idle, run(false), kCulledLevels).text(), "");
    EXPECT_EQ(image_difference(composed_idle, expected, kCulledLevels).text(), "");
}

// A freehand line: each segment's first paint draws it once, over the base, and the next
// segment's creation takes those pixels into the base without drawing it again. Whatever
// happens between that paint and the next segment, to the segment itself or to the base
// below it, the base that the screen shows again once the line is drawn is what a fresh
// paint gives.
TEST_P(CompositorAtRatio, AFreehandSegmentIsDrawnOnceIntoTheBase) {
    const qreal ratio = GetParam().ratio;
    struct Case {
        const char* between;
        std::function<void(canvas::Surface&, canvas::ItemId segment)> change;
        bool resize = false;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"the segment is drawn again",
         [](canvas::Surface& s, canvas::ItemId id) { s.restyle(id, {.outline = "green"}); }},
        {"the segment moves",
         [](canvas::Surface& s, canvas::ItemId id) {
             const canvas::Point moved[] = {{30, 90}, {70, 20}};
             s.set_coords(id, moved);
         }},
        {"the rectangle below moves",
         [](canvas::Surface& s, canvas::ItemId) { s.move("below", 7, 4); }},
        {"the rectangle below is raised over it",
         [](canvas::Surface& s, canvas::ItemId) { s.raise("below"); }},
        {"the window is resized", {}, true},
    };
    const QSize size(200, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        canvas::Surface s(measure_text);
        Screen screen(s, size, ratio);
        const canvas::ItemId below =
            s.create_rectangle({10, 10}, {120, 100}, {.outline = "black", .fill = "red"});
        s.add_tag(below, "below");
        screen.show();
        canvas::Point at{20, 60};
        for (int i = 0; i < 12; ++i) {
            const canvas::Point next{canvas::Coord(at.x + 13), canvas::Coord(i % 2 ? 60 : 45)};
            const canvas::Point segment[] = {at, next};
            at = next;
            const std::uint64_t painted = screen.compositor().work().items_painted;
            const canvas::ItemId id = s.create_line(segment, {.outline = "blue", .width = 5});
            screen.show();
            // After a change the segment before is drawn into the base afresh.
            if (i > 0 && !((c.change || c.resize) && i == 7)) {
                EXPECT_EQ(screen.compositor().work().items_painted - painted, 1u)
                    << "segment " << i;
            }
            if (i == 6 && c.change) {
                c.change(s, id);
                screen.show();
            }
            if (i == 6 && c.resize) {
                screen.compositor().resize(size + QSize(10, 10), ratio, QImage::Format_RGB32);
                screen.compositor().resize(size, ratio, QImage::Format_RGB32);
            }
        }
        ASSERT_EQ(image_difference(screen.show(), fresh(s, size, ratio), kCulledLevels).text(), "");
        const canvas::Point away[] = {{150, 130}, {190, 140}};
        s.create_line(away, {.outline = "blue", .width = 5});
        EXPECT_EQ(image_difference(screen.show_all(), fresh(s, size, ratio), kCulledLevels).text(),
                  "");
    }
}

}  // namespace
}  // namespace render
