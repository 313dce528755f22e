#include "app/main_window.h"
#include "app/pintavo.h"
#include "platform/desktop.h"

void pintavo::tracer_rectangle() {
    figure = tool::kRectangle;
}
void pintavo::tracer_ellipse() {
    figure = tool::kEllipse;
}
void pintavo::tracer_ligne() {
    figure = tool::kFreehandLine;
}
void pintavo::tracer_trait() {
    figure = tool::kStraightSegment;
}

void pintavo::epaisseur_trait3() {
    epaisseur = 3;
}
void pintavo::epaisseur_trait5() {
    epaisseur = 5;
}
void pintavo::epaisseur_trait8() {
    epaisseur = 8;
}
void pintavo::epaisseur_trait10() {
    epaisseur = 10;
}

void pintavo::transparence() {
    transparent = "oui";
}

// Shapes become filled before the chooser opens, whatever the user does in it; a cancel
// leaves both colours unset, so that shapes draw in the surface's defaults.
void pintavo::change_couleur() {
    transparent = "non";
    const std::optional<std::string> chosen = desktop->choose_colour(d.fenetre);
    couleur = chosen;
    couleur1 = chosen;
}
