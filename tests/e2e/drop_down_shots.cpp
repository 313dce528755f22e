// Opens each drop-down of the program given on its own Xvfb, under Qt's default palette, a
// dark one and a high-contrast one, and prints how well its text reads and where its edge
// shows; with a folder, writes there one picture a palette of the three drop-downs, each
// as it opens above and with its first entry highlighted below. Run by hand, to compare two
// builds of the program.
#include <QCoreApplication>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "e2e/drop_downs.h"

namespace {

struct Palette {
    const char* name;
    QString scheme;  // empty: no platform theme at all
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM [FOLDER LABEL]\n", argv[0]);
        return 2;
    }
    const Palette palettes[] = {{"default", {}},
                                {"dark", drop_downs::kDarkScheme},
                                {"high-contrast", drop_downs::kHighContrastScheme}};
    try {
        for (const Palette& palette : palettes) {
            XSession x;
            std::unique_ptr<drop_downs::QtTheme> theme;
            if (!palette.scheme.isEmpty())
                theme = std::make_unique<drop_downs::QtTheme>("Fusion", palette.scheme);
            ProgramWindow w(x, argv[1], "Pintavo", theme ? theme->settings() : QStringList());
            std::vector<drop_downs::Look> looks;
            for (const char* entry : {"figures", "Epaisseur", "Aide"}) {
                looks.push_back(drop_downs::read(x, w, x.screen(), entry));
                std::printf("%-13s %-9s %s\n", palette.name, entry,
                            qPrintable(drop_downs::describe(looks.back())));
            }
            if (argc != 4) continue;
            int width = 0, height = 0;
            for (const drop_downs::Look& l : looks) {
                width += l.picture.width() + 8;
                height = std::max(height, l.picture.height() + l.picture_highlighted.height() + 8);
            }
            QImage sheet(width, height, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter p(&sheet);
            int left = 0;
            for (const drop_downs::Look& l : looks) {
                p.drawImage(left, 0, l.picture);
                p.drawImage(left, l.picture.height() + 8, l.picture_highlighted);
                left += l.picture.width() + 8;
            }
            p.end();
            const QString file = QString("%1/%2-%3.png").arg(argv[2], argv[3], palette.name);
            if (!sheet.save(file)) throw std::runtime_error("cannot write " + file.toStdString());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
