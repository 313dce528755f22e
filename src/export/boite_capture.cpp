/*
 * Places the box by fixed offsets: a 100 by 80 area yields 84 by 25.
 */
#include "export/boite_capture.h"

boite boite_capture(const placement_fenetre& dimension) {
    const int x = dimension.cote;
    const int y = dimension.dessus;
    return {x + 15, y + 55, x + dimension.largeur - 1, y + dimension.hauteur};
}
