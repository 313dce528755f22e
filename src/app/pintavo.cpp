#include "app/pintavo.h"

#include <charconv>

#include <QMenuBar>

#include "app/main_window.h"
#include "app/menu.h"
#include "canvas/colour.h"
#include "platform/desktop.h"
#include "render/qt_conversions/colour.h"

namespace {

std::string geometry_text(int largeur, int hauteur) {
    return std::to_string(largeur) + "x" + std::to_string(hauteur);
}

// Reads "WxH"; anything else leaves the size as it was.
bool read_geometry(const std::string& text, int& w, int& h) {
    const char* p = text.data();
    const char* end = p + text.size();
    const auto [xp, e1] = std::from_chars(p, end, w);
    if (e1 != std::errc() || xp == end || *xp != 'x') return false;
    const auto [hp, e2] = std::from_chars(xp + 1, end, h);
    return e2 == std::errc() && hp == end;
}

}  // namespace

pintavo::pintavo(const start_up_record& donnees, platform::Desktop* desktop)
    : d(donnees),
      fen{d.fenetre, geometry_text(d.largeur, d.hauteur), "Pintavo", "white"},
      desktop(desktop ? desktop : &platform::qt_desktop()) {}

main_window* pintavo::creer_fenetre(const window_settings& fl) {
    int w = 0, h = 0;
    // The window holds nothing but the canvas yet, so this sizes the inner area.
    if (read_geometry(fl.geometry, w, h)) fl.fenetre->resize(w, h);
    fl.fenetre->setWindowTitle(QString::fromStdString(fl.title));
    if (auto c = canvas::parse_colour(fl.background); c && *c != canvas::kNoColour) {
        fl.fenetre->set_background(render::to_qcolor(*c));
    }
    return fl.fenetre;
}

void pintavo::run() {
    main_window* f = creer_fenetre(fen);
    // The layout holds the window at the size of what it holds: the canvas and, once it
    // is attached, the menu bar above it. Window managers see equal minimum and maximum
    // sizes, so neither the edges nor the maximise control can change it.
    f->grid()->setSizeConstraint(QLayout::SetFixedSize);
    f->grid()->setMenuBar(build_menu_bar(*this, f));

    using canvas_view::kLeft;
    using canvas_view::kRight;
    using Type = canvas_view::PointerEvent::Type;
    f->bind({Type::press, kLeft, 0}, [this](const mouse_event& e) { debut(e); });
    f->bind({Type::motion, 0, kLeft}, [this](const mouse_event& e) { tracer_dessin(e); });
    f->bind({Type::release, kLeft, 0}, [this](const mouse_event& e) { sans_trace(e); });

    // The group moves and drops only through an item that carries its tag, the one under
    // the pointer at the press. A press whose item is not in the group may still have
    // tagged items that the pick square caught; the right button's own release drops
    // them too, so that every right-button gesture ends with no group.
    f->bind({Type::press, kRight, 0}, [this](const mouse_event& e) { change(e); });
    d.can->bind_tag(kMovingGroup, {Type::motion, 0, kRight},
                    [this](const mouse_event& e) { deplace(e); });
    d.can->bind_tag(kMovingGroup, {Type::release, 0, kRight},
                    [this](const mouse_event& e) { relache(e); });
    f->bind({Type::release, kRight, 0}, [this](const mouse_event& e) { relache(e); });
}
