#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include "app/main_window.h"
#include "app/pintavo.h"
#include "export/capture_box.h"
#include "export/window_placement.h"
#include "platform/capture.h"
#include "platform/desktop.h"

namespace {

const QString kTitle = "Enregistrer";
// One filter that lets every file show; the name the user types selects the format.
const QString kFilter = "all files (*)";

QString what_is_there(platform::WriteFailure::Held held) {
    using Held = platform::WriteFailure::Held;
    switch (held) {
        case Held::folder:
            return "un dossier";
        case Held::device:
            return "un p\u00e9riph\u00e9rique";
        case Held::fifo:
            return "un tube nomm\u00e9 (FIFO)";
        case Held::socket:
            return "une socket";
    }
    return {};
}

QString why(const platform::WriteFailure& failure) {
    using Kind = platform::WriteFailure::Kind;
    const QString detail = failure.detail.isEmpty() ? QString() : " (" + failure.detail + ")";
    switch (failure.kind) {
        case Kind::no_extension:
            return "le nom n\u2019a pas d\u2019extension qui indique le format, comme .png, "
                   ".jpg ou .bmp.";
        case Kind::unknown_format:
            return "l\u2019extension \u00ab\u00a0." + failure.detail +
                   "\u00a0\u00bb ne d\u00e9signe aucun format d\u2019image connu.";
        case Kind::cannot_create:
            return "le fichier ne peut pas \u00eatre cr\u00e9\u00e9" + detail + ".";
        case Kind::not_a_file:
            return "ce nom d\u00e9signe " + what_is_there(failure.held) +
                   ", pas un fichier ordinaire\u00a0; il est laiss\u00e9 tel quel.";
        case Kind::no_free_file:
            return "le syst\u00e8me de fichiers ne peut plus tenir un fichier de plus (tous ses "
                   "inodes sont pris)\u00a0; l\u2019enregistrement en demande un nouveau le temps "
                   "de l\u2019\u00e9criture, m\u00eame pour remplacer un fichier, qui reste "
                   "alors tel quel.";
        case Kind::only_adds:
            return "le dossier permet d\u2019y ajouter des fichiers, mais ni d\u2019en remplacer "
                   "ni d\u2019en retirer (attribut \u00ab\u00a0a\u00a0\u00bb), et "
                   "l\u2019image ne peut y prendre que le nom d\u2019un nouveau fichier, "
                   "sans fichier temporaire\u00a0; un fichier existant y reste tel quel.";
        case Kind::access_rules:
            return "la liste de contr\u00f4le d\u2019acc\u00e8s du fichier existant ne peut pas "
                   "\u00eatre donn\u00e9e au nouveau" +
                   detail + "\u00a0; le fichier existant reste tel quel.";
        case Kind::cut_short:
            return "le fichier n\u2019a pas pu \u00eatre \u00e9crit en entier, le disque est "
                   "sans doute plein.";
        case Kind::cannot_write:
            return "l\u2019\u00e9criture du fichier a \u00e9chou\u00e9" + detail + ".";
    }
    return {};
}

// Taking a large screen's picture, and writing it, holds the program for seconds, a screen
// of 16384 by 16384 pixels ten: the pointer shows it busy meanwhile, once the display has
// been told, as the program answers nothing until it is done.
class busy_cursor {
  public:
    busy_cursor() {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::sync();
    }
    ~busy_cursor() { QGuiApplication::restoreOverrideCursor(); }
    busy_cursor(const busy_cursor&) = delete;
    busy_cursor& operator=(const busy_cursor&) = delete;
};

}  // namespace

// The picture comes from the screen, not from the canvas's items, so it holds what the user
// sees there, other windows included. What the program has drawn is on the screen first,
// though it was busy and had not painted it yet, as after a command chosen just before.
// The picture is taken before the dialog opens, which is then never in it. A user who named
// a file and saw nothing would believe the drawing saved, so a failure says so in a
// message; a cancel stays silent.
void pintavo::sauvegarder() {
    const window_placement dimension = read_placement(*d.fenetre, *d.can);
    const box b = capture_box(dimension);
    const QRect area(b.left, b.top, b.width(), b.height());

    QImage image;
    {
        const busy_cursor busy;
        platform::show_pending(*d.fenetre);
        image = desktop->grab_screen(*d.fenetre, area);
        // Where the display gives no true picture of the screen, as on a Wayland desktop,
        // the window paints itself instead, without what may cover it.
        if (image.isNull()) image = desktop->render_window(*d.fenetre, area);
    }
    if (image.isNull()) {
        desktop->show_message(
            d.fenetre, kTitle,
            "L\u2019image n\u2019a pas pu \u00eatre prise\u00a0: ni l\u2019\u00e9cran "
            "ni la fen\u00eatre n\u2019ont pu \u00eatre lus.");
        return;
    }

    const QString path = desktop->choose_save_path(d.fenetre, kTitle, kFilter);
    if (path.isEmpty()) return;
    std::optional<platform::WriteFailure> failure;
    {
        const busy_cursor busy;
        failure = desktop->write_image(image, path);
    }
    if (failure) {
        desktop->show_message(
            d.fenetre, kTitle,
            "L\u2019image n\u2019a pas \u00e9t\u00e9 enregistr\u00e9e dans \u00ab\u00a0" + path +
                "\u00a0\u00bb\u00a0: " + why(*failure));
    }
}
