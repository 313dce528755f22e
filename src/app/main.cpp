#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/icon.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/qt_start.h"

int main(int argc, char** argv) {
    const auto app = start_qt(argc, argv);
    // Qt's own dialogs speak French like the menu.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qt_french;
    if (qt_french.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_french);
    }
    QApplication::setStyle(new keyboardless_style);
    // Docks and task bars match the window to the desktop entry, and show its icon.
    QGuiApplication::setDesktopFileName(PINTAVO_APP_ID);
    QApplication::setWindowIcon(program_icon());

    program p;
    p.fenetre.show();
    return app->exec();
}
