#pragma once

// Where the main window stands and how large it is, as "Enregistrer" reads it: the top-left
// corner of its outer frame, decorations included, and the size of its inner area, the
// canvas. All in the screen's pixels.
struct placement_fenetre {
    int cote;     // the frame's x
    int dessus;   // the frame's y
    int largeur;  // the inner area's width
    int hauteur;  // the inner area's height
};

// A rectangle of the screen: the column `gauche` and the row `haut` belong to it, the column
// `droite` and the row `bas` are the first ones outside it.
struct boite {
    int gauche;
    int haut;
    int droite;
    int bas;

    int largeur() const { return droite - gauche; }
    int hauteur() const { return bas - haut; }
    friend bool operator==(const boite&, const boite&) = default;
};

// The part of the screen that "Enregistrer" takes: it starts 15 pixels right of the frame and
// 55 below it, and ends one column short of the inner width and at the inner height, both
// counted from the frame. The picture is therefore 16 pixels narrower and 55 lower than the
// inner area, wherever the window stands.
boite boite_capture(const placement_fenetre& dimension);
