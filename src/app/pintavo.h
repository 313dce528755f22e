#pragma once

#include <optional>
#include <string>

#include "canvas/surface.h"
#include "canvas_view/bindings.h"
#include "canvas_view/canvas_view.h"

class fenetre_principale;

namespace platform {
class Desktop;
}

// The start-up record: the window, its canvas and the screen's size.
struct donnees_depart {
    fenetre_principale* fenetre;
    canvas_view::CanvasView* can;
    int largeur;
    int hauteur;
};

// The window settings list: the window, its geometry text ("800x600"), title and
// background colour.
struct reglages_fenetre {
    fenetre_principale* fenetre;
    std::string geometrie;
    std::string titre;
    std::string fond;
};

// A previous point whose coordinates may each be unset.
struct point_precedent {
    std::optional<int> x;
    std::optional<int> y;
};

using evenement = canvas_view::PointerEvent;

// The application: one instance holds the start-up record, the window settings, the
// drawing settings and the state of the current gesture. Its operations are the menu
// commands and the mouse handlers; each topic lives in its own file:
//   app/pintavo.cpp       construction, creer_fenetre, run
//   app/menu.cpp          the menu bar
//   app/commands.cpp      "Effacer" and Aide
//   drawing/settings.cpp  the tool, thickness, colour and fill commands
//   drawing/trace.cpp     drawing with the left button
//   drawing/moving.cpp    moving items with the right button
//   export/saving.cpp     "Enregistrer": saving the drawing as an image
class pintavo {
  public:
    // The desktop gives the dialogs; tests pass a scripted one.
    explicit pintavo(const donnees_depart& donnees, platform::Desktop* desktop = nullptr);

    void run();
    fenetre_principale* creer_fenetre(const reglages_fenetre& fl);

    void effacer();
    void Aide();

    void tracer_rectangle();
    void tracer_ellipse();
    void tracer_ligne();
    void tracer_trait();
    void epaisseur_trait3();
    void epaisseur_trait5();
    void epaisseur_trait8();
    void epaisseur_trait10();
    void transparence();
    void change_couleur();

    void debut(const evenement& e);
    void tracer_dessin(const evenement& e);
    void sans_trace(const evenement& e);

    void change(const evenement& e);
    void deplace(const evenement& e);
    void relache(const evenement& e);

    void sauvegarder();

    const donnees_depart d;
    const reglages_fenetre fen;
    int x = 0;  // last pointer position of a drag
    int y = 0;
    int xinit = 0;  // anchor point of the current gesture
    int yinit = 0;
    point_precedent precedent;                    // previous point of a freehand line
    std::string transparent;                      // fill mode: "", "oui" (hollow) or "non" (filled)
    std::optional<std::string> couleur = "blue";  // drawing colour; unset after a cancel
    std::optional<std::string> couleur1 = "";     // fill colour; "" is no fill
    std::optional<canvas::ItemId> widget;         // the current item
    int figure = 0;     // tool: 0 none, 1 rectangle, 2 ellipse, 3 freehand, 5 segment
    int epaisseur = 3;  // thickness in pixels
    platform::Desktop* desktop;

  private:
    canvas::Surface& surface() { return d.can->surface(); }
    canvas::Options shape_style() const;
    canvas::Options shape_fill() const;
    canvas::Options line_style() const;
};
