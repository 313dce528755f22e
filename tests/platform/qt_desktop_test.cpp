#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/desktop.h"

namespace {

// Runs `look` on the modal dialog once it is open, and `then` to close it.
template <class Dialog>
void when_open(std::function<void(Dialog&)> look) {
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no modal dialog of the expected kind";
        look(*dialog);
    });
}

// Qt's own save dialog as "Enregistrer" opens it: the title and the single filter given, no
// default extension, no name, and its own question before a file is replaced.
TEST(QtDesktop, SaveDialogAsksForAnyNameAndReturnsIt) {
    QTemporaryDir dir;
    const QString chosen = dir.filePath("dessin");
    when_open<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Titre");
        EXPECT_EQ(d.nameFilters(), QStringList{"all files (*)"});
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(d.defaultSuffix().isEmpty());
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        d.selectFile(chosen);
        static_cast<QDialog&>(d).accept();  // as the dialog's own button would
    });
    EXPECT_EQ(platform::qt_desktop().choose_save_path(nullptr, "Titre", "all files (*)"), chosen);

    when_open<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(platform::qt_desktop().choose_save_path(nullptr, "Titre", "all files (*)"), "");
}

TEST(QtDesktop, MessageIsModalWithItsText) {
    when_open<QMessageBox>([](QMessageBox& m) {
        EXPECT_EQ(m.windowTitle(), "Titre");
        EXPECT_EQ(m.text(), "Le texte");
        EXPECT_EQ(m.buttons().size(), 1);
        m.accept();
    });
    platform::qt_desktop().show_message(nullptr, "Titre", "Le texte");
}

// A path as long as a folder and a file name of 255 bytes make is one word of the message:
// it wraps, and the box stays within the screen with every character of the text shown.
TEST(QtDesktop, AMessageWithALongPathStaysWithinTheScreen) {
    const QString path = "/home/utilisateur/" + QString(40, 'd') + "/" + QString(251, 'c') + ".png";
    const QString text =
        "L\u2019image n\u2019a pas \u00e9t\u00e9 enregistr\u00e9e dans \u00ab\u00a0" + path +
        "\u00a0\u00bb\u00a0: le fichier ne peut pas \u00eatre cr\u00e9\u00e9.";
    when_open<QMessageBox>([&](QMessageBox& m) {
        const QRect screen = m.screen()->availableGeometry();
        EXPECT_LE(m.frameGeometry().width(), screen.width());
        EXPECT_EQ(m.text().remove(QChar(0x200B)), text);
        m.accept();
    });
    platform::qt_desktop().show_message(nullptr, "Enregistrer", text);
}

}  // namespace
