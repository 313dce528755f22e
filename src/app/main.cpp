#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/demarrage.h"
#include "app/menu.h"
#include "app/programme.h"

int main(int argc, char** argv) {
    const auto app = demarrer_qt(argc, argv);
    // Qt's own dialogs speak French like the menu.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qt_francais;
    if (qt_francais.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_francais);
    }
    QApplication::setStyle(new style_sans_clavier);

    programme p;
    p.fenetre.show();
    return app->exec();
}
