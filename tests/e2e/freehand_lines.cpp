/*
 * Turns lines given in the window's own pixels into pointer gestures on the running program, and
 * maps the same points to where the screen shows them. Lines are built first as plain points; a
 * Window then picks tool and thickness from the menus, plays the points as one stroke and takes
 * the screenshot. Drawing and reading back share one pixel ratio and one inner corner, so a check
 * compares like with like.
 */
#include "e2e/freehand_lines.h"

#include <algorithm>
#include <cmath>

#include "support/desktop/screen_reading.h"

namespace freehand {
namespace {

int even(double v) {
    // Halves go away from zero: 5 gives 6, and -5 gives -6.
    return 2 * int(std::lround(v / 2));
}

}  // namespace

const std::vector<int>& thicknesses() {
    // The order must match the items of "Epaisseur", since choose_line uses a width's position
    // here as the item's index.
    static const std::vector<int> widths = {3, 5, 8, 10};
    return widths;
}

Points straight(gestures::Point from, gestures::Point step, int motions) {
    Points line = {from};
    for (int i = 1; i <= motions; ++i)
        line.push_back({from.x + i * step.x, from.y + i * step.y});
    return line;
}

Points arc(QPointF centre, double radius, double from, double to, double spacing) {
    // Rounding up keeps motions at most `spacing` apart along the arc, before evening: half a
    // circle of radius 24 at 4 is 75.4 / 4, so 19 motions.
    const int motions = int(std::ceil(std::abs(to - from) * radius / spacing));
    Points line;
    for (int i = 0; i <= motions; ++i) {
        const double a = from + (to - from) * i / motions;
        const gestures::Point p{even(centre.x() + radius * std::cos(a)),
                                even(centre.y() + radius * std::sin(a))};
        // A motion to where the pointer already is sends nothing.
        if (line.empty() || p.x != line.back().x || p.y != line.back().y) line.push_back(p);
    }
    return line;
}

// inner_ is read once, after w_ has its window, so the window must stay put afterwards.
Window::Window(XSession& x, const QString& binary, double ratio)
    : x_(x),
      ratio_(ratio),
      w_(x, binary, "Pintavo",
         ratio == 1 ? QStringList() : QStringList{"QT_SCALE_FACTOR=" + QString::number(ratio)}),
      canvas_(x.screen()),
      inner_(w_.client().topLeft()) {}

bool Window::choose_line(int width) {
    const QStringList& items =
        screen_reading::menu_bar()[screen_reading::menu_index("Epaisseur")].second;
    const auto it = std::find(thicknesses().begin(), thicknesses().end(), width);
    if (it == thicknesses().end()) return false;
    return w_.choose(canvas_, "figures", "ligne") &&
           w_.choose(canvas_, "Epaisseur", items.at(it - thicknesses().begin()));
}

void Window::draw(const Points& line) {
    // The pointer goes to the screen pixel where the window's own pixel starts, a whole one
    // for even points at 1.5: Qt divides its place by the ratio, which gives the point
    // exactly, whether it then rounds or drops a fraction.
    const QPoint o = w_.canvas_origin(canvas_) - inner_;
    // Places relative to the canvas's corner, in screen pixels; `line` must hold at least one
    // point.
    std::vector<gestures::Point> at;
    for (const gestures::Point& p : line)
        at.push_back(
            {int(std::lround(p.x * ratio_)) - o.x(), int(std::lround(p.y * ratio_)) - o.y()});
    gestures::Gesture g = {gestures::press(gestures::left, at.front())};
    for (std::size_t i = 1; i < at.size(); ++i)
        g.push_back(gestures::move(at[i]));
    g.push_back(gestures::release(gestures::left, at.back()));
    w_.play(g, canvas_);
}

std::vector<QPointF> Window::on_screen(const Points& line) const {
    std::vector<QPointF> out;
    // The half reaches the pixel's centre before scaling: 20 at 1.5 lies 30.75 from the corner.
    for (const gestures::Point& p : line)
        out.push_back(QPointF(inner_) + QPointF(p.x + 0.5, p.y + 0.5) * ratio_);
    return out;
}

QRect Window::on_screen(const QRect& pixels) const {
    return QRectF(QPointF(inner_) + QPointF(pixels.topLeft()) * ratio_,
                  QSizeF(pixels.size()) * ratio_)
        .toRect();
}

QImage Window::settled_screen() const {
    x_.run("xdotool", x_.mousemove({canvas_.width() - 1, canvas_.height() - 1}));
    return screen_reading::settled([this] { return x_.screenshot(); });
}

}  // namespace freehand
