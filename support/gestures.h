#pragma once

#include <initializer_list>
#include <vector>

// Mouse gestures as data, so that the widget tests and the end-to-end tests play the same
// gestures, the one through Qt events, the other through the X server.
namespace gestures {

enum Button { left = 1, middle = 2, right = 3 };

struct Point {
    int x;
    int y;
};

struct Step {
    enum class Kind { press, move, release, double_click };
    Kind kind;
    Button button;  // unused for a move
    Point at;       // in canvas coordinates
};

using Gesture = std::vector<Step>;

inline Step press(Button b, Point at) {
    return {Step::Kind::press, b, at};
}
inline Step move(Point at) {
    return {Step::Kind::move, left, at};
}
inline Step release(Button b, Point at) {
    return {Step::Kind::release, b, at};
}
inline Step double_click(Button b, Point at) {
    return {Step::Kind::double_click, b, at};
}

// Press at the start, move through the points, release at the last one.
inline Gesture drag(Button b, Point from, std::initializer_list<Point> through) {
    Gesture g{press(b, from)};
    Point last = from;
    for (const Point& p : through) {
        g.push_back(move(p));
        last = p;
    }
    g.push_back(release(b, last));
    return g;
}

inline Gesture click(Button b, Point at) {
    return {press(b, at), release(b, at)};
}

// Plays the gesture on a pointer that takes move(x, y), press(button) and release(button),
// each step's place offset by (dx, dy) to the pointer's coordinates; `after_step` runs after
// each step, to give the gesture a hand's pace.
template <class Pointer, class AfterStep>
void play_on(Pointer& pointer, const Gesture& g, int dx, int dy, AfterStep after_step) {
    for (const Step& s : g) {
        pointer.move(s.at.x + dx, s.at.y + dy);
        const int b = int(s.button);
        switch (s.kind) {
            case Step::Kind::press:
                pointer.press(b);
                break;
            case Step::Kind::release:
                pointer.release(b);
                break;
            case Step::Kind::double_click:
                for (int i = 0; i < 2; ++i) {
                    pointer.press(b);
                    pointer.release(b);
                }
                break;
            case Step::Kind::move:
                break;
        }
        after_step();
    }
}

}  // namespace gestures
