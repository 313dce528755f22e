#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <cmath>
#include <vector>

#include "support/desktop/x_session.h"

// Freehand lines drawn on the real program with the left button, one motion after the other
// at a hand's pace, and where the screen shows them. Their points are in the window's own
// pixels, those that Qt lays it out in, counted from the top-left corner of its inner area: at
// a pixel ratio of r the screen shows each as r by r of its own.
namespace freehand {

using Points = std::vector<gestures::Point>;

// The thicknesses that "Epaisseur" offers, thinnest first.
const std::vector<int>& thicknesses();

// A straight line of `motions` motions, each `step` on from the last. Even points and steps
// land on whole screen pixels at a ratio of 1.5 too.
Points straight(gestures::Point from, gestures::Point step, int motions);
// An arc about `centre` from the angle `from` to `to`, in radians with y downwards, with a
// motion every `spacing` pixels or so, each point rounded to even coordinates.
Points arc(QPointF centre, double radius, double from, double to, double spacing);

// The program on the session's display, its pixels `ratio` times as fine as its own (Qt's
// QT_SCALE_FACTOR).
class Window {
  public:
    Window(XSession& x, const QString& binary, double ratio);

    double ratio() const { return ratio_; }

    // Chooses "figures" → "ligne" and the thickness in "Epaisseur"; false when the menu does
    // not answer.
    bool choose_line(int width);
    // Presses at the first point, moves to each next one in turn and releases at the last.
    void draw(const Points& line);
    // Where the screen shows the points: the centres of the pixels of the window's own that
    // the pointer lands on, which the line's middle goes through.
    std::vector<QPointF> on_screen(const Points& line) const;
    // The screen's pixels that show these of the window's own, to the nearest.
    QRect on_screen(const QRect& pixels) const;
    // How far up or down the screen may show the canvas from where on_screen puts it. The
    // canvas starts a whole number of the window's pixels below the window's top, which at a
    // ratio that is not whole may fall between two screen pixels; Qt paints it from the
    // nearest.
    double drift() const { return ratio_ == std::floor(ratio_) ? 0 : 0.5; }
    // The screen once every repaint has landed, with the pointer in its bottom-right corner,
    // away from the lines.
    QImage settled_screen() const;

  private:
    XSession& x_;
    double ratio_;
    ProgramWindow w_;
    QSize canvas_;
    QPoint inner_;  // the window's inner top-left corner on the screen
};

}  // namespace freehand
