#include "robustness/storm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "canvas/colour.h"
#include "render/compositor.h"
#include "render/raster/surface_paint.h"
#include "test_support/brute_force.h"
#include "test_support/image_difference.h"

namespace storm {
namespace {

std::uint8_t take(std::span<const std::uint8_t>& bytes) {
    if (bytes.empty()) return 0;
    const std::uint8_t b = bytes.front();
    bytes = bytes.subspan(1);
    return b;
}

// Numbers are read low byte first. Each byte goes into a local of its own before they are
// combined, because the order in which the operands of one expression are evaluated is
// unspecified: GCC and clang read the same bytes in different orders otherwise.
int take16(std::span<const std::uint8_t>& bytes) {
    const int low = take(bytes);
    const int high = take(bytes);
    return low | high << 8;
}

// Anywhere from a million pixels left of or above the canvas to as far right and below.
int far_coord(std::span<const std::uint8_t>& bytes) {
    const int low = take(bytes);
    const int middle = take(bytes);
    const int high = take(bytes);
    return (low | middle << 8 | high << 16) % 2000001 - 1000000;
}

// The commands of the menu, by their labels; "Enregistrer" is left out, as it opens a file
// dialog that has nothing to do with gestures.
const char* const kCommands[] = {"Couleurs",     "Rectangle",    "elipse",       "ligne",
                                 "trait",        "\u2581\u2581", "\u2582\u2582", "\u2583\u2583",
                                 "\u2584\u2584", "Transparent",  "Effacer",      "Aide"};
constexpr int kClearCommand = 10;

std::vector<QAction*> commands(QMenuBar* bar) {
    std::vector<QAction*> all;
    for (QAction* a : bar->actions()) {
        all.push_back(a);
        if (a->menu()) {
            for (QAction* item : a->menu()->actions())
                all.push_back(item);
        }
    }
    std::vector<QAction*> out;
    for (const char* label : kCommands) {
        for (QAction* a : all) {
            if (!a->menu() && a->text() == QString::fromUtf8(label)) {
                out.push_back(a);
                break;
            }
        }
    }
    return out;
}

}  // namespace

Step decode(std::span<const std::uint8_t>& bytes) {
    Step s;
    const std::uint8_t kind = take(bytes);
    if (kind < 120) {
        s.kind = Step::Kind::move;
    } else if (kind < 200) {
        s.kind = Step::Kind::button;
    } else if (kind < 208) {
        s.kind = Step::Kind::double_click;
    } else {
        s.kind = Step::Kind::command;
        s.command = take(bytes) % int(std::size(kCommands));
        // "Effacer" comes more rarely than the others, so that drawings grow.
        if (s.command == kClearCommand && take(bytes) > 40) s.command = 0;
        if (s.command == 0 && take(bytes) < 160) {
            const int red = take(bytes);
            const int green = take(bytes);
            const int blue = take(bytes);
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", red, green, blue);
            s.colour = hex;
        }
        return s;
    }
    const std::uint8_t b = take(bytes);
    s.button = b % 8 == 0 ? gestures::middle : b % 2 ? gestures::left : gestures::right;
    const std::uint8_t where = take(bytes);
    const bool near = where < 215;
    const int x = near ? take16(bytes) % 900 - 50 : far_coord(bytes);
    const int y = near ? take16(bytes) % 700 - 50 : far_coord(bytes);
    s.at = {x, y};
    return s;
}

Driver::Driver()
    : mouse_(program_.can), commands_(commands(program_.fenetre.findChild<QMenuBar*>())) {
    program_.fenetre.show();
    // Qt's offscreen windows are exposed as soon as the events of their showing are through.
    for (int i = 0; i < 100 && !program_.fenetre.windowHandle()->isExposed(); ++i) {
        QApplication::processEvents();
    }
    if (!program_.fenetre.windowHandle()->isExposed()) std::abort();
}

Driver::~Driver() {
    mouse_.release_all();
}

std::size_t Driver::items() const {
    return program_.can->surface().size();
}

void Driver::play(const Step& s) {
    played_ = true;
    const Qt::MouseButton qb = s.button == gestures::left    ? Qt::LeftButton
                               : s.button == gestures::right ? Qt::RightButton
                                                             : Qt::MiddleButton;
    switch (s.kind) {
        case Step::Kind::move:
            mouse_.play(gestures::move(s.at));
            break;
        case Step::Kind::button:
            mouse_.play(mouse_.held() & qb ? gestures::release(s.button, s.at)
                                           : gestures::press(s.button, s.at));
            break;
        case Step::Kind::double_click:
            if (!(mouse_.held() & qb)) mouse_.play(gestures::double_click(s.button, s.at));
            break;
        case Step::Kind::command:
            if (s.command == 0) desktop_.colours.push_back(s.colour);
            commands_[std::size_t(s.command)]->trigger();
            break;
    }
}

std::string Driver::check(const gestures::Point& probe) {
    std::ostringstream err;
    const canvas::Surface& s = program_.can->surface();
    const pintavo& app = program_.dessin;

    // Identifiers count up and are never given twice, and the stacking order holds every
    // live item once.
    const canvas::ItemId first = s.next_id() - s.size();
    if (first < first_seen_) err << "identifier " << first << " came back; ";
    first_seen_ = first;
    std::vector<canvas::ItemId> order = s.stacking_order();
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != first + i) {
            err << "stacking order is no permutation of the items; ";
            break;
        }
    }
    if (order.size() != s.size())
        err << "stacking order holds " << order.size() << " of " << s.size() << "; ";

    const canvas::Point p = canvas::Surface::clamp_point(probe.x, probe.y);
    if (s.item_at(p) != brute_force::item_at(s, p))
        err << "item at " << p.x << "," << p.y << " differs; ";
    const canvas::Box square = canvas::box_from_corners(p.x, p.y, double(p.x) + 5, double(p.y) + 5);
    if (s.items_overlapping(square) != brute_force::overlapping(s, square))
        err << "overlap at " << p.x << "," << p.y << " differs; ";

    if (!mouse_.held() && !s.with_tag(kMovingGroup).empty())
        err << "a group is left with no button held; ";

    // What the compositor keeps of the picture agrees with the surface, in every mode. It
    // changes only when a step is played, so once a step is enough.
    if (played_) {
        played_ = false;
        if (const std::string wrong = program_.can->compositor().invariant_violations();
            !wrong.empty())
            err << "compositor: " << wrong;
    }

    if (!std::set<int>{tool::kNone, tool::kRectangle, tool::kEllipse, tool::kFreehandLine,
                       tool::kStraightSegment}
             .count(app.figure))
        err << "tool " << app.figure << "; ";
    if (!std::set<int>{3, 5, 8, 10}.count(app.epaisseur))
        err << "thickness " << app.epaisseur << "; ";
    if (!std::set<std::string>{"", "oui", "non"}.count(app.transparent))
        err << "fill mode " << app.transparent << "; ";
    const bool start_colours = app.couleur == "blue" && app.couleur1 == "";
    if (!start_colours && app.couleur != app.couleur1) err << "colours differ; ";
    if (app.couleur && !canvas::parse_colour(*app.couleur))
        err << "colour " << *app.couleur << "; ";

    for (canvas::ItemId id = first; id < s.next_id(); ++id) {
        const canvas::ItemRef item = *s.item(id);
        for (const canvas::Point& q : item.points) {
            if (std::abs(std::int64_t{q.x}) > canvas::kCoordLimit ||
                std::abs(std::int64_t{q.y}) > canvas::kCoordLimit) {
                err << "item " << id << " beyond the coordinate range; ";
            }
        }
    }
    return err.str();
}

// A dragged group may show through its layer, whose antialiased rims differ from a fresh
// paint by a step or two of a colour channel: then the image must be that close, and once
// the drag is settled within what culling may leave.
std::string Driver::check_image() {
    canvas_view::CanvasView& can = *program_.can;
    auto compare = [&](int tolerance) -> std::string {
        QApplication::processEvents();
        QApplication::processEvents();
        const QImage shown =
            program_.fenetre.screen()
                ->grabWindow(program_.fenetre.winId(), can.x(), can.y(), can.width(), can.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        QImage fresh(can.size(), QImage::Format_RGB32);
        QPainter painter(&fresh);
        render::paint_every_item(painter, can.surface(), fresh.rect(), can.background());
        painter.end();
        return image_difference(shown, fresh, tolerance).text();
    };
    if (can.compositor().mode() == render::Compositor::Mode::dragging) {
        if (std::string broken = compare(3); !broken.empty()) return "while dragging: " + broken;
        can.compositor().drag_rested();
    }
    return compare(kCulledLevels);
}

}  // namespace storm
