#include "app/program.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QSize screen_size() {
    return QGuiApplication::primaryScreen()->size();
}

// The canvas is as large as the screen and fills row 0, column 0 of the window's grid. The
// window's bindings see its mouse events after its items do.
canvas_view::CanvasView* create_canvas(main_window& fenetre, int largeur, int hauteur) {
    auto* can = new canvas_view::CanvasView("white", &fenetre);
    can->setFixedSize(largeur, hauteur);
    can->deliver_after(&fenetre.bindings());
    fenetre.grid()->addWidget(can, 0, 0);
    return can;
}

}  // namespace

program::program(platform::Desktop* desktop)
    : largeur(screen_size().width()),
      hauteur(screen_size().height()),
      can(create_canvas(fenetre, largeur, hauteur)),
      donnees{&fenetre, can, largeur, hauteur},
      dessin(donnees, desktop) {
    dessin.run();
}
