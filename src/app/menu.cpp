/*
 * Builds the menu bar from a static table that pairs labels with member functions of the
 * application object. One pass over the table turns an entry without a drop-down into a direct
 * action and any other into a coloured menu. Both go through the same helper, which clears
 * shortcuts and connects the command. The connections keep a reference to the application object,
 * so it must outlive any click on the menu.
 */
#include "app/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "app/pintavo.h"
#include "canvas/colour.h"
#include "render/qt_conversions/colour.h"

namespace {

using commande = void (pintavo::*)();

struct entree {
    const char* libelle;
    commande action;
};

// A top-level entry: a direct command when it has an action, else a drop-down on its
// background colour.
struct entree_barre {
    const char* libelle;
    commande action;
    // May be null only where `menu` is empty, since the builder parses it for every drop-down
    // without a check.
    const char* fond;
    std::vector<entree> menu;
};

const std::vector<entree_barre>& barre() {
    static const std::vector<entree_barre> b = {
        {"Enregistrer", &pintavo::sauvegarder, nullptr, {}},
        {"Couleurs", &pintavo::change_couleur, nullptr, {}},
        {"figures",
         nullptr,
         "white",
         {{"Rectangle", &pintavo::tracer_rectangle},
          {"elipse", &pintavo::tracer_ellipse},
          {"ligne", &pintavo::tracer_ligne},
          {"trait", &pintavo::tracer_trait}}},
        {"Epaisseur",
         nullptr,
         "light green",
         {{"\u2581\u2581", &pintavo::epaisseur_trait3},
          {"\u2582\u2582", &pintavo::epaisseur_trait5},
          {"\u2583\u2583", &pintavo::epaisseur_trait8},
          {"\u2584\u2584", &pintavo::epaisseur_trait10}}},
        {"Transparent", &pintavo::transparence, nullptr, {}},
        {"Effacer", &pintavo::effacer, nullptr, {}},
        {"Aide", nullptr, "pink", {{"Aide", &pintavo::Aide}}},
    };
    return b;
}

// An ampersand in a label would make a mnemonic; doubled, it shows as itself.
QString libelle(const char* text) {
    return QString::fromUtf8(text).replace("&", "&&");
}

void relier(QAction* a, pintavo& app, commande c) {
    a->setShortcut({});
    a->setMenuRole(QAction::NoRole);
    a->setIconVisibleInMenu(false);
    // A drop-down's own action arrives with a null command and stays unconnected, because opening
    // the menu is all it does.
    if (c) QObject::connect(a, &QAction::triggered, [&app, c] { (app.*c)(); });
}

}  // namespace

QMenuBar* construire_menu(pintavo& app, QWidget* fenetre) {
    auto* sysdemenu = new QMenuBar(fenetre);
    sysdemenu->setNativeMenuBar(false);
    for (const entree_barre& e : barre()) {
        if (e.menu.empty()) {
            relier(sysdemenu->addAction(libelle(e.libelle)), app, e.action);
            continue;
        }
        auto* menu = new QMenu(libelle(e.libelle), sysdemenu);
        relier(sysdemenu->addMenu(menu), app, nullptr);
        // The dereference relies on each drop-down's `fond` being a name that parse_colour knows;
        // "light green" comes out as #90ee90.
        const QColor fond = render::to_qcolor(*canvas::parse_colour(e.fond));
        menu->setStyleSheet(QString("QMenu { background-color: %1; }").arg(fond.name()));
        for (const entree& item : e.menu)
            relier(menu->addAction(libelle(item.libelle)), app, item.action);
    }
    return sysdemenu;
}

int style_sans_clavier::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
    // Zero answers no to both hints; any other hint keeps the base style's answer.
    if (hint == SH_UnderlineShortcut || hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
