#include "export/capture_box.h"

box capture_box(const window_placement& dimension) {
    const int x = dimension.cote;
    const int y = dimension.dessus;
    // Fixed offsets rather than ones measured from the window's decorations: every saved
    // picture is 16 pixels narrower and 55 lower than the canvas, however the window is
    // framed, so pictures of one canvas always have one size.
    return {x + 15, y + 55, x + dimension.largeur - 1, y + dimension.hauteur};
}
