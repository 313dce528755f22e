#include "app/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <vector>

#include "app/pintavo.h"
#include "app/readable_palette.h"
#include "canvas/colour.h"
#include "render/qt_conversions/colour.h"

namespace {

using command = void (pintavo::*)();

struct entry {
    const char* label;
    command action;
};

// A top-level entry: a direct command when it has an action, else a drop-down on its
// background colour.
struct bar_entry {
    const char* label;
    command action;
    const char* background;
    std::vector<entry> menu;
};

const std::vector<bar_entry>& menu_bar_entries() {
    static const std::vector<bar_entry> b = {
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
QString menu_label(const char* text) {
    return QString::fromUtf8(text).replace("&", "&&");
}

// The style of the drop-downs: the application's, whose frame around a menu shows where
// the menu ends, with the body inside that frame in the menu's own background. Fusion fills
// a menu's body a shade lighter than its palette says, which would change the drop-downs'
// colours; a style sheet would keep them but draws no frame at all.
class drop_down_style : public keyboardless_style {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        keyboardless_style::drawPrimitive(element, option, painter, widget);
        if (element != PE_PanelMenu) return;
        // Fusion draws its one-pixel frame in the panel and reports none; others report
        // the frame that they draw after the panel.
        const int frame = std::max(1, pixelMetric(PM_MenuPanelWidth, option, widget));
        painter->fillRect(option->rect.adjusted(frame, frame, -frame, -frame),
                          option->palette.window());
    }
};

// The drop-down's colours come from the palette that any menu has, so that the highlighted
// entry keeps the desktop's colour, with the drop-down's background and text that reads on
// it. The desktop's palette may change while the program runs, so they are taken again
// each time the drop-down opens.
void colour_drop_down(QMenu* menu, const QColor& background) {
    menu->setPalette(palette_on_background(QApplication::palette(menu), background));
}

void attach(QAction* a, pintavo& app, command c) {
    a->setShortcut({});
    a->setMenuRole(QAction::NoRole);
    a->setIconVisibleInMenu(false);
    if (c) QObject::connect(a, &QAction::triggered, [&app, c] { (app.*c)(); });
}

}  // namespace

QMenuBar* build_menu_bar(pintavo& app, QWidget* fenetre) {
    auto* sysdemenu = new QMenuBar(fenetre);
    sysdemenu->setNativeMenuBar(false);
    auto* style = new drop_down_style;
    for (const bar_entry& e : menu_bar_entries()) {
        if (e.menu.empty()) {
            attach(sysdemenu->addAction(menu_label(e.label)), app, e.action);
            continue;
        }
        auto* menu = new QMenu(menu_label(e.label), sysdemenu);
        attach(sysdemenu->addMenu(menu), app, nullptr);
        const QColor background = render::to_qcolor(*canvas::parse_colour(e.background));
        menu->setStyle(style);
        colour_drop_down(menu, background);
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [menu, background] { colour_drop_down(menu, background); });
        for (const entry& item : e.menu)
            attach(menu->addAction(menu_label(item.label)), app, item.action);
    }
    // The bar's children go in the order they came, so the style outlives the drop-downs.
    style->setParent(sysdemenu);
    return sysdemenu;
}

int keyboardless_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
    if (hint == SH_UnderlineShortcut || hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
