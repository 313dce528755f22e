#pragma once

// Where the main window stands and how large it is, as "Enregistrer" reads it: the top-left
// corner of its outer frame, decorations included, and the size of its inner area, the
// canvas. All in the screen's pixels.
struct window_placement {
    int cote;     // the frame's x
    int dessus;   // the frame's y
    int largeur;  // the inner area's width
    int hauteur;  // the inner area's height
};

// A rectangle of the screen: the column `left` and the row `top` belong to it, the column
// `right` and the row `bottom` are the first ones outside it.
struct box {
    int left;
    int top;
    int right;
    int bottom;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const box&, const box&) = default;
};

// The part of the screen that "Enregistrer" takes: it starts 15 pixels right of the frame and
// 55 below it, and ends one column short of the inner width and at the inner height, both
// counted from the frame. The picture is therefore 16 pixels narrower and 55 lower than the
// inner area, wherever the window stands.
box capture_box(const window_placement& dimension);
