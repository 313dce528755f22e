#include "app/program.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QSize taille_ecran() {
    return QGuiApplication::primaryScreen()->size();
}

// The canvas is as large as the screen and fills row 0, column 0 of the window's grid. The
// window's bindings see its mouse events after its items do.
canvas_view::CanvasView* creer_canevas(fenetre_principale& fenetre, int largeur, int hauteur) {
    auto* can = new canvas_view::CanvasView("white", &fenetre);
    can->setFixedSize(largeur, hauteur);
    can->deliver_after(&fenetre.liaisons());
    fenetre.grille()->addWidget(can, 0, 0);
    return can;
}

}  // namespace

programme::programme(platform::Desktop* desktop)
    : largeur(taille_ecran().width()),
      hauteur(taille_ecran().height()),
      can(creer_canevas(fenetre, largeur, hauteur)),
      donnees{&fenetre, can, largeur, hauteur},
      dessin(donnees, desktop) {
    dessin.run();
}
