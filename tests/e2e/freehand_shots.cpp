// Draws a freehand line of 10 px with motions 4 pixels apart, straight and in a tight half
// circle, on the program given on its own Xvfb, and writes a crop of each, eight times as
// large with every pixel a square, to FOLDER/freehand-LABEL-straight.png and -curved.png;
// with a RATIO, the program runs at that QT_SCALE_FACTOR. Run by hand, to compare two builds
// of the program where their segments meet.
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "e2e/freehand_lines.h"

namespace {

constexpr int kZoom = 8;  // a screen pixel shows as 8 by 8, each sharp

struct Shot {
    const char* name;
    freehand::Points line;
    QRect crop;  // in the window's own pixels
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s PROGRAM FOLDER LABEL [RATIO]\n", argv[0]);
        return 2;
    }
    const double ratio = argc == 5 ? std::atof(argv[4]) : 1;
    // Ten motions of the straight line's middle, and the whole half circle with the ends of
    // its band.
    const Shot shots[] = {
        {"straight", freehand::straight({20, 100}, {4, 0}, 40), QRect(80, 88, 40, 24)},
        {"curved", freehand::arc({280, 110}, 24, std::numbers::pi, 2 * std::numbers::pi, 4),
         QRect(250, 80, 60, 38)},
    };
    try {
        XSession x;
        freehand::Window w(x, argv[1], ratio);
        if (!w.choose_line(10)) throw std::runtime_error("the menu does not answer");
        for (const Shot& s : shots)
            w.draw(s.line);
        const QImage screen = w.settled_screen();
        for (const Shot& s : shots) {
            const QRect crop = w.on_screen(s.crop);
            const QImage zoomed = screen.copy(crop).scaled(
                crop.size() * kZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const QString file = QString("%1/freehand-%2-%3.png").arg(argv[2], argv[3], s.name);
            if (!zoomed.save(file)) throw std::runtime_error("cannot write " + file.toStdString());
            std::printf("%s\n", qPrintable(file));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
