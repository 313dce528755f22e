#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/icon.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/qt_start.h"

int main(int argc, char** argv) {
    const auto app = demarrer_qt(argc, argv);
    // Qt's own dialogs speak French like the menu.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qt_francais;
    if (qt_francais.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_francais);
    }
    QApplication::setStyle(new style_sans_clavier);
    // Docks and task bars match the window to the desktop entry, and show its icon.
    QGuiApplication::setDesktopFileName(PINTAVO_APP_ID);
    QApplication::setWindowIcon(icone_programme());

    programme p;
    p.fenetre.show();
    return app->exec();
}
