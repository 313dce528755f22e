#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/colours.h"
#include "e2e/freehand_lines.h"
#include "test_support/pixel_ratios.h"

namespace {

using freehand::Points;

// A line as drawn in the first row, in the window's own pixels. Each thickness has a row of
// its own, 100 lower than the last: from 80, below the menu bar, to 380, which the screen
// shows whole at a ratio of 2 too.
struct Shape {
    const char* name;
    Points line;
};
constexpr int kFirstRow = 80, kRowStep = 100;

// Motions 4 pixels apart, a slow hand's, along the pixel grid, across it and in between.
const Shape kStraight[] = {
    {"horizontal", freehand::straight({20, kFirstRow}, {4, 0}, 40)},
    {"diagonal", freehand::straight({210, kFirstRow - 36}, {4, 4}, 18)},
    {"shallow", freehand::straight({320, kFirstRow + 30}, {4, -2}, 30)},
};

// Up and down by 20 pixels every 100 or so, a motion every 4 pixels across.
Points wave(gestures::Point from, int length) {
    Points line;
    for (int x = 0; x <= length; x += 4)
        line.push_back({from.x + x, from.y + 2 * int(std::lround(10 * std::sin(x / 16.0)))});
    return line;
}

// A wide arc, a tight half circle whose bends are sharper, and a wave that bends one way
// then the other; none comes back over itself. Each point is even, as the hand's pixel
// there rounds to.
constexpr double kPi = std::numbers::pi;
const Shape kCurved[] = {
    {"wide_arc", freehand::arc({110, kFirstRow + 60}, 70, 1.1 * kPi, 1.9 * kPi, 5)},
    {"tight_arc", freehand::arc({270, kFirstRow + 10}, 24, kPi, 2 * kPi, 4)},
    {"wave", wave({340, kFirstRow}, 240)},
};

// What the screen shows inside a band: how many pixels lie there, how many are not the
// line's colour, and the first of those.
struct Inside {
    int pixels = 0;
    int off = 0;
    QPoint first;
    QRgb colour = 0;
};

// Whether the line through `middle` meets itself at point i as one stroke: going straight
// on there, or bending by up to an eighth of a turn, where the joint fills the wedge between
// the two butt ends. A sharper bend keeps its ends as they are.
bool joined_at(const std::vector<QPointF>& middle, std::size_t i) {
    if (i == 0 || i + 1 >= middle.size()) return false;
    const QPointF u = middle[i] - middle[i - 1], v = middle[i + 1] - middle[i];
    const double along = u.x() * v.x() + u.y() * v.y();
    const double uu = u.x() * u.x() + u.y() * u.y(), vv = v.x() * v.x() + v.y() * v.y();
    return along > 0 && 2 * along * along >= uu * vv;
}

// The pixels of `shot` whose centres lie within `half` less `inset` of the line through
// `middle`, inside the band of one of its segments, leaving out its two ends, a length of
// `ends` along it from each, and the pixels within `inset` of a segment's end where the line
// bends too sharply to be joined there.
Inside read_band(const QImage& shot, const std::vector<QPointF>& middle, double half, double inset,
                 double ends) {
    std::vector<double> from = {0};  // how far along the line each point lies
    double left = middle.front().x(), right = left, top = middle.front().y(), bottom = top;
    for (std::size_t i = 1; i < middle.size(); ++i) {
        const QPointF d = middle[i] - middle[i - 1];
        from.push_back(from.back() + std::hypot(d.x(), d.y()));
        left = std::min(left, middle[i].x());
        right = std::max(right, middle[i].x());
        top = std::min(top, middle[i].y());
        bottom = std::max(bottom, middle[i].y());
    }
    const QRect box = QRectF(QPointF(left - half, top - half), QPointF(right + half, bottom + half))
                          .toAlignedRect();
    Inside in;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPointF c(x + 0.5, y + 0.5);
            bool inside = false;
            double along = 0;
            for (std::size_t i = 1; i < middle.size() && !inside; ++i) {
                const QPointF d = middle[i] - middle[i - 1], v = c - middle[i - 1];
                const double length = from[i] - from[i - 1];
                // Each segment's band ends square across it where the segment does.
                const double t = (v.x() * d.x() + v.y() * d.y()) / (length * length);
                if (t < 0 || t > 1) continue;
                const QPointF off = v - t * d;
                if (std::hypot(off.x(), off.y()) > half - inset) continue;
                if ((t * length < inset && !joined_at(middle, i - 1)) ||
                    ((1 - t) * length < inset && !joined_at(middle, i)))
                    continue;
                inside = true;
                along = from[i - 1] + t * length;
            }
            if (!inside || along < ends || along > from.back() - ends) continue;
            ++in.pixels;
            if (shot.pixel(x, y) != kBlue && in.off++ == 0) {
                in.first = {x, y};
                in.colour = shot.pixel(x, y);
            }
        }
    }
    return in;
}

std::string rgb(QRgb c) {
    return "(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," +
           std::to_string(qBlue(c)) + ")";
}

// Freehand lines at every thickness, a line item a motion, on the real program at a pixel
// ratio: the segments meet as one stroke, with no lighter seam where one ends and the next
// begins, and no notch on the outside of a bend.
// Each screen's ratio is the QT_SCALE_FACTOR the program runs at: the screen's pixels across
// each of the window's own.
class FreehandLines : public ::testing::TestWithParam<PixelRatio> {
  protected:
    XSession x;
    freehand::Window w{x, PINTAVO_BINARY, GetParam().ratio};

    // Draws each shape at each thickness, then checks each on the settled screen. `reach`
    // gives, for the line's direction from end to end, how far inside the band a pixel's
    // centre must lie for the pixel to lie wholly inside the stroke.
    template <std::size_t N>
    void draw_and_check(const Shape (&shapes)[N], double (*reach)(QPointF)) {
        struct Drawn {
            const char* name;
            int width;
            Points line;
        };
        std::vector<Drawn> drawn;
        int below = 0;
        for (const int width : freehand::thicknesses()) {
            ASSERT_TRUE(w.choose_line(width)) << "the menu does not answer";
            for (const Shape& s : shapes) {
                Points line = s.line;
                for (gestures::Point& p : line)
                    p.y += below;
                w.draw(line);
                drawn.push_back({s.name, width, line});
            }
            below += kRowStep;
        }
        const QImage shot = w.settled_screen();
        for (const Drawn& d : drawn) {
            const std::vector<QPointF> middle = w.on_screen(d.line);
            const QPointF whole = middle.back() - middle.front();
            const double across = d.width / 2.0 * w.ratio();
            const Inside in = read_band(shot, middle, across,
                                        reach(whole / std::hypot(whole.x(), whole.y())) + w.drift(),
                                        2 * across);  // the butt ends, and the stub at the press
            const std::string what = std::string(d.name) + " at " + std::to_string(d.width) +
                                     " px, ratio " + GetParam().name;
            EXPECT_GT(in.pixels, 0) << what;
            EXPECT_EQ(in.off, 0) << what << ": " << in.off << " of the " << in.pixels
                                 << " pixels inside the band are not the line's blue, the first"
                                 << " at " << in.first.x() << "," << in.first.y()
                                 << " on the screen, " << rgb(in.colour);
        }
    }
};

// Inside a straight line, leaving out the antialiased pixels along its two sides and its two
// ends, every pixel is the line's colour exactly.
TEST_P(FreehandLines, AStraightOneIsOneSolidBand) {
    // A pixel lies wholly inside the band when its centre does by half its square's reach
    // across the line.
    draw_and_check(kStraight, [](QPointF u) { return (std::abs(u.x()) + std::abs(u.y())) / 2; });
}

// Along a curve, every pixel that lies wholly inside the bands of the segments is the line's
// colour exactly, also where it reaches over a butt end into the wedge that a gentle bend
// leaves between two: a seam where two segments meet, or a notch in the wedge, shows lighter
// there.
TEST_P(FreehandLines, ACurvedOneHasNoSeamNorNotch) {
    // A pixel's square reaches half its diagonal from its centre, whichever way the line
    // goes there.
    draw_and_check(kCurved, [](QPointF) { return std::numbers::sqrt2 / 2; });
}

INSTANTIATE_TEST_SUITE_P(PixelRatios, FreehandLines, ::testing::ValuesIn(kPixelRatios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
