#pragma once

#include "app/main_window.h"
#include "app/pintavo.h"

namespace platform {
class Desktop;
}

// The start-up routine's objects, created in its order and living until the program ends:
// the window `fenetre`, the screen's size `largeur` by `hauteur`, the canvas `can` in the
// window's grid, the start-up record `donnees` and the application object `dessin`, whose
// `run` has been called by the time the constructor returns. The window is not shown yet.
class program {
  public:
    explicit program(platform::Desktop* desktop = nullptr);

    main_window fenetre;
    const int largeur;
    const int hauteur;
    canvas_view::CanvasView* const can;
    const start_up_record donnees;
    pintavo dessin;
};
