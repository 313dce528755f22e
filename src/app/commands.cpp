#include "app/pintavo.h"

// "Effacer": every item goes, whatever its tags; the settings and the gesture state stay,
// and `widget` names an item that no longer exists until the next press makes one.
void pintavo::effacer() {
    surface().delete_all();
}

// Two lines of help, each a new item on top, centred on x = 260 whatever the screen.
void pintavo::Aide() {
    canvas::Surface& s = d.can->surface();
    s.create_text({260, 75}, {.outline = "green",
                              .font = "Arial 16 italic",
                              .text = "Pour dessiner click gauche  souris"});
    s.create_text({260, 125}, {.outline = "green",
                               .font = "Arial 16 italic",
                               .text = "Pour d\u00e9placer les objets click droit souris"});
}
