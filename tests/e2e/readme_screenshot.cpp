// Draws a few shapes in the real program through the X server, as a user would, opens the
// "figures" drop-down and writes the screen to the file given: the README's picture.
// scripts/screenshot builds and runs it.
#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "support/desktop/x_session.h"

namespace {

using namespace gestures;

// The program's own colour dialog, in French, takes a colour through its HTML field.
void pick_colour(const XSession& x, const ProgramWindow& w, QSize canvas, const QString& colour) {
    if (!w.choose(canvas, "Couleurs")) throw std::runtime_error("no \"Couleurs\" in the menu");
    const QString title = "Sélectionner une couleur";
    for (int i = 0; i < 100 && !w.dialog_open(title); ++i)
        QThread::msleep(100);
    if (!w.dialog_open(title)) throw std::runtime_error("no colour dialog");
    QThread::msleep(300);
    x.run("xdotool", {"key", "alt+h", "ctrl+a", "type", "--delay", "20", colour});
    x.run("xdotool", {"key", "Return"});
    QThread::msleep(500);
}

void choose(const ProgramWindow& w, QSize canvas, const QString& entry, const QString& item) {
    if (!w.choose(canvas, entry, item)) throw std::runtime_error("the menu does not answer");
}

// The thickness menu's entries are bars of growing height, one for each thickness.
const QString kFivePixels = QString::fromUtf8("\u2582\u2582");
const QString kEightPixels = QString::fromUtf8("\u2583\u2583");

void draw(const ProgramWindow& w, QSize canvas, const Gesture& g) {
    w.play(g, canvas);
    QThread::msleep(300);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM OUTPUT.png\n", argv[0]);
        return 2;
    }
    try {
        // A small screen, since the window is as large as the screen and the picture shows it.
        XSession x({1024, 600});
        ProgramWindow w(x, argv[1], "Pintavo");
        const QSize canvas = x.screen();

        choose(w, canvas, "Aide", "Aide");
        choose(w, canvas, "figures", "Rectangle");
        draw(w, canvas, drag(left, {70, 190}, {{200, 300}, {330, 380}}));
        choose(w, canvas, "Epaisseur", kEightPixels);
        choose(w, canvas, "figures", "elipse");
        draw(w, canvas, drag(left, {250, 260}, {{400, 380}, {520, 470}}));

        pick_colour(x, w, canvas, "#e8590c");
        choose(w, canvas, "figures", "Rectangle");
        draw(w, canvas, drag(left, {600, 110}, {{700, 200}, {860, 290}}));
        pick_colour(x, w, canvas, "#2b8a3e");
        choose(w, canvas, "figures", "elipse");
        draw(w, canvas, drag(left, {720, 240}, {{850, 350}, {960, 430}}));

        choose(w, canvas, "Epaisseur", kFivePixels);
        choose(w, canvas, "figures", "ligne");
        // The window reaches below the screen by its title and menu bars, so the shapes stay
        // above the canvas's last 60 pixels or so.
        Gesture wave = {press(left, {60, 490})};
        for (int i = 1; i <= 90; ++i) {
            const double t = i / 90.0;
            wave.push_back(move({60 + int(t * 560), 490 + int(30 * std::sin(t * 12.0))}));
        }
        wave.push_back(release(left, wave.back().at));
        draw(w, canvas, wave);
        choose(w, canvas, "figures", "trait");
        draw(w, canvas, drag(left, {660, 520}, {{800, 480}, {980, 440}}));

        // The "figures" drop-down stays open for the picture.
        const std::vector<QRect> bar = w.menu_entries(canvas);
        if (bar.size() != 7) throw std::runtime_error("the menu bar does not show seven entries");
        // It is open once the screen below the entry changes; the shapes there rule out
        // counting its entries.
        const QRect below(bar[2].left(), bar[2].bottom() + 4, 60, 60);
        const QImage closed = x.screenshot().copy(below);
        w.click_screen(bar[2].center());
        if (!w.wait_until([&](const QImage& shot) { return shot.copy(below) != closed; }))
            throw std::runtime_error("the drop-down does not open");
        QThread::msleep(300);
        if (!x.screenshot().save(argv[2])) throw std::runtime_error("cannot write the picture");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
