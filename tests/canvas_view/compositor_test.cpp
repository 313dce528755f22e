#include "canvas_view/compositor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "canvas_view/qt_style.h"
#include "canvas_view/renderer.h"
#include "support/dense_drawing.h"

namespace canvas_view {
namespace {

// A compositor with a screen of its own: it paints just the rectangles it asked for, as a
// widget would, into an image that outlives the paints.
class Screen {
  public:
    Screen(canvas::Surface& surface, QSize size)
        : compositor_(surface, Qt::white, [this](const QRect& r) { asked_ |= r; }),
          image_(size, QImage::Format_RGB32) {
        surface.set_observer(&compositor_);
        compositor_.resize(size, 1, image_.format());
        image_.fill(Qt::gray);
        asked_ = QRect(QPoint(0, 0), size);
    }
    const QImage& show() {
        QPainter p(&image_);
        compositor_.paint(p, asked_);
        asked_ = {};
        return image_;
    }
    Compositor& compositor() { return compositor_; }

  private:
    Compositor compositor_;
    QImage image_;
    QRegion asked_;
};

QImage fresh(const canvas::Surface& s, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    paint_every_item(p, s, image.rect(), Qt::white);
    return image;
}

// Painting only what the compositor asked to repaint leaves the screen as a fresh paint of
// the whole surface would, after any series of changes: nothing it changed goes unasked.
TEST(Compositor, AsksToRepaintAllThatChanged) {
    canvas::Surface s(measure_text);
    const QSize size(240, 180);
    Screen screen(s, size);
    std::mt19937 rng(21);
    auto n = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<canvas::Point> pile = criss_cross(300, {10, 10}, {230, 170});
    for (std::size_t i = 1; i < pile.size(); ++i) {
        const canvas::Point stroke[] = {pile[i - 1], pile[i]};
        s.create_line(stroke, {.outline = "blue", .width = n(1, 8)});
    }
    const char* fills[] = {"", "pink", "#3060c0"};
    for (int step = 0; step < 300; ++step) {
        const int op = n(0, 99);
        const canvas::Point p{n(-10, 250), n(-10, 190)};
        if (op < 30) {
            const canvas::Point line[] = {p, {p.x + n(-40, 40), p.y + n(-40, 40)}};
            s.create_line(line, {.outline = "green", .width = n(1, 10)});
        } else if (op < 40) {
            s.create_rectangle(p, {p.x + n(-60, 60), p.y + n(-60, 60)},
                               {.outline = "blue", .fill = fills[n(0, 2)], .width = n(0, 8)});
        } else if (op < 60) {
            s.add_tag_overlapping("OME", {p.x + 5, p.y + 5}, p);
            s.raise("OME");
        } else if (op < 85) {
            s.move("OME", n(-20, 20), n(-20, 20));
        } else if (op < 95) {
            s.remove_tag("OME");
            screen.compositor().settle_drag();
        } else if (op < 99) {
            const canvas::Point box[] = {p, {p.x + 30, p.y + 20}};
            s.set_coords(s.next_id() - 1 - canvas::ItemId(n(0, int(s.size()) - 1)), box);
        } else {
            s.delete_all();
        }
        if (step % 3 == 0) {
            screen.compositor().settle_drag();
            ASSERT_EQ(screen.show(), fresh(s, size)) << "step " << step;
        } else {
            screen.show();
        }
    }
}

}  // namespace
}  // namespace canvas_view
