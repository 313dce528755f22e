#pragma once

#include <optional>
#include <string>

#include "app/codes.h"
#include "canvas/surface.h"
#include "canvas_view/bindings.h"
#include "canvas_view/canvas_view.h"

class main_window;

namespace platform {
class Desktop;
}

// The start-up record: the window, its canvas and the screen's size.
struct start_up_record {
    main_window* fenetre;
    canvas_view::CanvasView* can;
    int largeur;
    int hauteur;
};

// The window settings list: the window, its geometry text ("800x600"), title and
// background colour.
struct window_settings {
    main_window* fenetre;
    std::string geometry;
    std::string title;
    std::string background;
};

// A previous point whose coordinates may each be unset.
struct previous_point {
    std::optional<int> x;
    std::optional<int> y;
};

using mouse_event = canvas_view::PointerEvent;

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
    explicit pintavo(const start_up_record& donnees, platform::Desktop* desktop = nullptr);

    void run();
    main_window* creer_fenetre(const window_settings& fl);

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

    void debut(const mouse_event& e);
    void tracer_dessin(const mouse_event& e);
    void sans_trace(const mouse_event& e);

    void change(const mouse_event& e);
    void deplace(const mouse_event& e);
    void relache(const mouse_event& e);

    void sauvegarder();

    const start_up_record d;
    const window_settings fen;
    int x = 0;  // last pointer position of a drag
    int y = 0;
    int xinit = 0;  // anchor point of the current gesture
    int yinit = 0;
    previous_point precedent;                     // previous point of a freehand line
    std::string transparent;                      // fill mode: "", "oui" (hollow) or "non" (filled)
    std::optional<std::string> couleur = "blue";  // drawing colour; unset after a cancel
    std::optional<std::string> couleur1 = "";     // fill colour; "" is no fill
    std::optional<canvas::ItemId> widget;         // the current item
    int figure = tool::kNone;                     // the tool code
    int epaisseur = 3;                            // thickness in pixels
    platform::Desktop* desktop;

  private:
    canvas::Surface& surface() { return d.can->surface(); }
    canvas::Options shape_style() const;
    canvas::Options shape_fill() const;
    canvas::Options line_style() const;
};
