#include <gtest/gtest.h>

#include <QThread>
#include <string>
#include <vector>

#include "e2e/colours.h"
#include "support/desktop/x_session.h"

namespace {

using namespace gestures;

// A pixel that a blue line covers, wholly or in part: the segments that meet at a point
// each end there, and each covers only part of the point's own pixel.
bool drawn(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 200 && qGreen(c) < 200;
}

// Every event that the X server sends the program reaches its handlers, in order, however
// fast the events come: the gestures go through XTest as fast as the server takes them,
// faster than the program handles them.
class Motions : public ::testing::Test {
  protected:
    XSession x;
    ProgramWindow w{x, PINTAVO_BINARY, "Pintavo"};
    const QSize canvas = x.screen();
    const QPoint origin = w.canvas_origin(canvas);

    QRgb pixel(const QImage& shot, Point p) const { return shot.pixel(origin + QPoint(p.x, p.y)); }

    // The screen once it has stopped changing.
    QImage settled() const {
        QImage before = x.screenshot();
        for (QImage again = x.screenshot(); again != before; again = x.screenshot()) {
            QThread::msleep(200);
            before = again;
        }
        return before;
    }
};

// A fast freehand zigzag of 3,000 motions that turns every tenth. Merged motions would join
// a point before a turn to one after it with a straight chord, 15 pixels or more away from
// the turning point.
TEST_F(Motions, AFastFreehandLinePassesThroughEveryPointSent) {
    ASSERT_TRUE(w.choose(canvas, "figures", "ligne"));
    std::vector<Point> sent;
    for (int i = 0; i < 3000; ++i) {
        const int t = i % 20;
        sent.push_back({100 + i * 35 / 100, 300 + 15 * (t <= 10 ? t : 20 - t)});
    }
    Gesture g{press(left, sent.front())};
    for (const Point& p : sent)
        g.push_back(move(p));
    g.push_back(release(left, sent.back()));
    w.play_at_once(g, canvas);

    ASSERT_TRUE(w.wait_until([&](const QImage& s) { return drawn(pixel(s, sent.back())); },
                             std::chrono::seconds(60)));
    const QImage shot = settled();
    int missed = 0;
    std::string first;
    for (const Point& p : sent) {
        if (drawn(pixel(shot, p))) continue;
        if (!missed++) first = std::to_string(p.x) + "," + std::to_string(p.y);
    }
    EXPECT_EQ(missed, 0) << "points off the line, the first at " << first;
}

// Each rectangle's release is followed at once by a motion far below it: the rectangle ends
// where the button went up, and the motion after the release changes nothing. Each drag
// before it goes as fast as the X server takes its events.
TEST_F(Motions, AShapeEndsWhereTheButtonWentUp) {
    ASSERT_TRUE(w.choose(canvas, "figures", "Rectangle"));
    struct Shape {
        Point from, to, after;
    };
    std::vector<Shape> shapes;
    Gesture g;
    for (int k = 0; k < 8; ++k) {
        const Point a{100 + 120 * k, 200}, b{a.x + 60, a.y + 60}, after{b.x + 40, b.y + 300};
        shapes.push_back({a, b, after});
        g.push_back(press(left, a));
        for (int i = 1; i < 200; ++i)
            g.push_back(move({a.x + i % 50, a.y + i % 37}));
        for (const Step& s : {move(b), release(left, b), move(after)})
            g.push_back(s);
    }
    w.play_at_once(g, canvas);

    ASSERT_TRUE(
        w.wait_until([&](const QImage& s) { return pixel(s, shapes.back().from) == kBlue; }));
    const QImage shot = settled();
    for (const Shape& s : shapes) {
        EXPECT_EQ(pixel(shot, s.from), kBlue) << s.from.x;
        EXPECT_EQ(pixel(shot, s.to), kBlue) << s.from.x;
        EXPECT_EQ(pixel(shot, {s.to.x, s.from.y + 30}), kBlue) << s.from.x;
        EXPECT_EQ(pixel(shot, s.after), kWhite) << s.from.x;
        EXPECT_EQ(pixel(shot, {s.to.x, s.after.y}), kWhite) << s.from.x;
    }
}

}  // namespace
