#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "test_support/app_fixture.h"
#include "test_support/case_name.h"
#include "test_support/full_disk.h"

namespace {

using namespace gestures;

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format that a file's content shows, whatever its name.
QByteArray content_format(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QImageReader::imageFormat(&f);
}

// The screen's picture of a box, as the scripted desktop shows it, in the format files
// are read back in.
QImage scripted_screen(const QRect& box) {
    return ScriptedDesktop::screen(box).convertToFormat(QImage::Format_RGB32);
}

QImage read_rgb(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

class Saving : public AppFixture {
  protected:
    QTemporaryDir dir;

    void SetUp() override {
        p.fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
        p.fenetre.move(100, 50);
        QApplication::processEvents();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void save_as(const QString& where) {
        desktop.paths = {where};
        app.sauvegarder();
    }
    // Everything in the folder, hidden files included, so that no left-over goes unseen.
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }
    QStringList entries() const { return entries(dir.path()); }
    // The capture box for where the window stands now: 15 right of its frame and 55 below
    // it, as large as its canvas less 16 and 55.
    QRect box() const {
        const QPoint frame = p.fenetre.frameGeometry().topLeft();
        return {frame + QPoint(15, 55), p.can->size() - QSize(16, 55)};
    }
};

// The picture is taken before the dialog opens, where the window stands at that moment, and
// the file holds exactly that picture as 8-bit RGB.
TEST_F(Saving, WritesTheScreenInsideTheBoxWhereTheWindowStandsNow) {
    const QRect first = box();
    save_as(path("un.png"));
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"grab", "dialog", "write"}));
    EXPECT_EQ(desktop.dialog_title, "Enregistrer");
    EXPECT_EQ(desktop.dialog_filter, "all files (*)");
    ASSERT_EQ(desktop.grabbed.size(), 1u);
    EXPECT_EQ(desktop.grabbed[0], first);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(read_rgb(path("un.png")), scripted_screen(first));
    // Bit depth 8, colour type 2: red, green and blue, no alpha.
    const QByteArray png = bytes(path("un.png"));
    ASSERT_GT(png.size(), 26);
    EXPECT_EQ(int(png[24]), 8);
    EXPECT_EQ(int(png[25]), 2);

    p.fenetre.move(-8, 300);
    QApplication::processEvents();
    ASSERT_NE(box(), first);
    save_as(path("deux.png"));
    ASSERT_EQ(desktop.grabbed.size(), 2u);
    EXPECT_EQ(desktop.grabbed[1], box());
    EXPECT_EQ(desktop.grabbed[1].size(), first.size());
    EXPECT_EQ(read_rgb(path("deux.png")), scripted_screen(box()));
}

// The pointer shows the program busy while it takes the picture and while it writes it,
// which a large screen makes seconds long; not while the dialog waits for the user, nor
// while a message does.
TEST_F(Saving, ThePointerShowsTheProgramBusyWhileItTakesAndWrites) {
    save_as(path("occupe.png"));
    EXPECT_EQ(desktop.busy, (std::vector<bool>{true, false, true}));
    desktop.busy.clear();
    save_as(path("occupe.xyz"));
    EXPECT_EQ(desktop.calls.back(), "message");
    EXPECT_EQ(desktop.busy, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Saving, TheMenuEntryEnregistrerSaves) {
    QMenuBar* bar = p.fenetre.findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QAction* entry = bar->actions().value(0);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->text(), "Enregistrer");
    desktop.paths = {path("menu.png")};
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"grab", "dialog", "write"}));
    EXPECT_EQ(content_format(path("menu.png")), "png");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

struct WriterCase {
    const char* what;
    const char* name;
    const char* format;  // what the file holds; none when nothing may be written
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.what;
}

class Writer : public Saving, public ::testing::WithParamInterface<WriterCase> {};

// The extension alone picks the format. Where it picks none, nothing is written, a file
// already there keeps every byte, and the message names the file.
TEST_P(Writer, WritesTheFormatTheExtensionNames) {
    const WriterCase& c = GetParam();
    const QString target = path(c.name);
    save_as(target);
    if (c.format) {
        EXPECT_EQ(content_format(target), c.format);
        EXPECT_EQ(QImage(target).size(), box().size());
        EXPECT_EQ(entries(), QStringList{c.name});
        EXPECT_TRUE(desktop.messages.empty());
        return;
    }
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].contains(target)) << desktop.messages[0].toStdString();
    EXPECT_TRUE(
        desktop.messages[0].contains(QString("n\u2019a pas \u00e9t\u00e9 enregistr\u00e9e")));

    const QByteArray before = "un fichier qui \u00e9tait l\u00e0\n";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    save_as(target);
    EXPECT_EQ(bytes(target), before);
    EXPECT_EQ(entries(), QStringList{c.name});
    EXPECT_EQ(desktop.messages.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, Writer,
    ::testing::Values(WriterCase{"png", "dessin.png", "png"},
                      WriterCase{"PNG in capitals", "DESSIN.PNG", "png"},
                      WriterCase{"jpg", "dessin.jpg", "jpeg"},
                      WriterCase{"bmp", "dessin.bmp", "bmp"},
                      WriterCase{"no extension", "dessin", nullptr},
                      WriterCase{"a name ending in a dot", "dessin.", nullptr},
                      WriterCase{"an unknown extension", "dessin.xyz", nullptr},
                      WriterCase{"gif, which Qt reads but cannot write", "dessin.gif", nullptr},
                      WriterCase{"svg, which no installed writer knows", "dessin.svg", nullptr}),
    CaseName());

// Once the dialog's own question has been answered, the new picture takes the old one's
// place.
TEST_F(Saving, ASecondSaveUnderTheSameNameReplacesTheFirst) {
    save_as(path("dessin.png"));
    const QImage first = read_rgb(path("dessin.png"));
    p.fenetre.move(240, 130);
    QApplication::processEvents();
    save_as(path("dessin.png"));
    const QImage second = read_rgb(path("dessin.png"));
    EXPECT_NE(second, first);
    EXPECT_EQ(second, scripted_screen(box()));
    EXPECT_EQ(entries(), QStringList{"dessin.png"});
    EXPECT_TRUE(desktop.messages.empty());
}

// A name as long as a folder takes, counted in bytes as the system counts, is replaced like
// any other: the new picture is written beside the old one under a short name of its own.
// One byte more is refused, and leaves nothing behind.
TEST_F(Saving, TheLongestNamesAreReplacedToo) {
    const QStringList names = {QString(244, 'c') + ".png", QString(251, 'c') + ".png",
                               QString(125, QChar(0xe9)) + "c.png"};
    for (const QString& name : names) {
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        p.fenetre.move(100, 50);
        QApplication::processEvents();
        save_as(path(name));
        p.fenetre.move(240, 130);
        QApplication::processEvents();
        save_as(path(name));
        EXPECT_EQ(read_rgb(path(name)), scripted_screen(box())) << name.size();
        EXPECT_EQ(entries(), QStringList{name});
        EXPECT_TRUE(desktop.messages.empty());
        ASSERT_TRUE(QFile::remove(path(name)));
    }

    const QString too_long = QString(252, 'c') + ".png";
    save_as(path(too_long));
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].contains(too_long));
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

// A symbolic link stays a link, and the file that it points to takes the picture. Another
// hard link to the file replaced keeps the old picture: the save makes a new file.
TEST_F(Saving, LinksToTheFileReplaced) {
    const QByteArray before = "ancien\n";
    {
        QFile f(path("vrai.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    ASSERT_EQ(symlink("vrai.png", QFile::encodeName(path("lien.png")).constData()), 0);
    ASSERT_EQ(link(QFile::encodeName(path("vrai.png")).constData(),
                   QFile::encodeName(path("double.png")).constData()),
              0);
    save_as(path("lien.png"));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(QFileInfo(path("lien.png")).symLinkTarget(), path("vrai.png"));
    EXPECT_EQ(read_rgb(path("vrai.png")), scripted_screen(box()));
    EXPECT_EQ(bytes(path("double.png")), before);
    EXPECT_EQ(entries(), (QStringList{"double.png", "lien.png", "vrai.png"}));
}

struct stat status(const QString& path) {
    struct stat s = {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &s), 0) << path.toStdString();
    return s;
}

// Root writes into any folder whatever its mode. With the file-system user id of nobody the
// kernel checks this thread's file access as anyone else's, so a read-only folder is one.
class AsNobody {
  public:
    AsNobody() : previous_(setfsuid(65534)) {}
    ~AsNobody() { setfsuid(previous_); }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

  private:
    int previous_;
};

// So is a file that the user may not write, though its folder would let it be replaced.
TEST_F(Saving, AFolderThatCannotBeWrittenGetsNothing) {
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    ASSERT_TRUE(QDir(dir.path()).mkdir("lecture_seule"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("ouvert"));
    const QString read_only = path("lecture_seule"), open_folder = path("ouvert");
    const QByteArray before = "ancien\n";
    for (const QString& old : {read_only + "/ancien.png", open_folder + "/protege.png"}) {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    {
        QFile blocker(path("fichier"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(
        read_only, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_EQ(chmod(QFile::encodeName(open_folder).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(open_folder + "/protege.png").constData(), 0644), 0);
    const QStringList targets = {path("absent/dessin.png"), path("fichier/dessin.png"),
                                 read_only + "/dessin.png", read_only + "/ancien.png",
                                 open_folder + "/protege.png"};
    for (const QString& target : targets) {
        desktop.messages.clear();
        {
            AsNobody nobody;
            save_as(target);
        }
        ASSERT_EQ(desktop.messages.size(), 1u) << target.toStdString();
        EXPECT_TRUE(desktop.messages[0].contains(target)) << desktop.messages[0].toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"fichier", "lecture_seule", "ouvert"}));
    EXPECT_EQ(entries(read_only), QStringList{"ancien.png"});
    EXPECT_EQ(bytes(read_only + "/ancien.png"), before);
    EXPECT_EQ(entries(open_folder), QStringList{"protege.png"});
    EXPECT_EQ(bytes(open_folder + "/protege.png"), before);
}

// A replaced file keeps its permissions, and its owner and group where the process may
// give them. Where it may not, as for the owner of another user's file that anyone may
// write, the save still works, and the file is the user's own.
TEST_F(Saving, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const QString target = path("dessin.png");
    const QByteArray name = QFile::encodeName(target);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien\n");
    }
    ASSERT_EQ(chown(name.constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(name.constData(), 0640), 0);
    save_as(target);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(content_format(target), "png");
    struct stat s = status(target);
    EXPECT_EQ(s.st_uid, 65534u);
    EXPECT_EQ(s.st_gid, 65534u);
    EXPECT_EQ(s.st_mode & 07777, 0640u);

    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(chown(name.constData(), 12345, 12345), 0);
    ASSERT_EQ(chmod(name.constData(), 0666), 0);
    {
        AsNobody nobody;
        save_as(target);
    }
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(content_format(target), "png");
    s = status(target);
    EXPECT_EQ(s.st_uid, 65534u);
    EXPECT_EQ(s.st_mode & 07777, 0666u);
    EXPECT_EQ(entries(), QStringList{"dessin.png"});
}

TEST_F(Saving, AWriteThatFailsPartWayLeavesTheFileThatWasThere) {
    const QByteArray before = "ancien\n";
    {
        QFile f(path("dessin.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    {
        FullDisk full;
        save_as(path("dessin.png"));
    }
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].contains(path("dessin.png")));
    EXPECT_TRUE(desktop.messages[0].contains("plein")) << desktop.messages[0].toStdString();
    EXPECT_EQ(bytes(path("dessin.png")), before);
    EXPECT_EQ(entries(), QStringList{"dessin.png"});
}

// A name that holds no file, as a FIFO another program reads, is left as it is, and the
// message says what it holds.
TEST_F(Saving, ANameThatHoldsNoFileIsLeftAndNamed) {
    const QString target = path("tube.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0644), 0);
    save_as(target);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].contains(target));
    EXPECT_TRUE(desktop.messages[0].contains(QString("un tube nomm\u00e9 (FIFO)")))
        << desktop.messages[0].toStdString();
    EXPECT_TRUE(QFileInfo(target).isFile() == false && QFileInfo(target).exists());
    EXPECT_EQ(entries(), QStringList{"tube.png"});
}

struct NothingWrittenCase {
    const char* what;
    const char* name;  // the name chosen in the dialog; none when it is cancelled
    std::vector<std::string> calls;
    std::size_t messages;
};

void PrintTo(const NothingWrittenCase& c, std::ostream* os) {
    *os << c.what;
}

class NothingWritten : public Saving, public ::testing::WithParamInterface<NothingWrittenCase> {};

// A save that writes nothing, cancelled or refused, leaves the drawing and the settings as
// they were, and the next "Enregistrer" works as the first. A cancel says nothing; a refusal
// says why in one message.
TEST_P(NothingWritten, LeavesTheDrawingAndTheSettingsAndTheNextSaveWorks) {
    const NothingWrittenCase& c = GetParam();
    app.figure = tool::kRectangle;
    mouse.play(drag(left, {300, 300}, {{400, 350}}));
    const auto before = fields(app);
    const auto drawn = surface.size();
    if (c.name) {
        save_as(path(c.name));
    } else {
        app.sauvegarder();  // no path scripted: the user cancels
    }
    EXPECT_EQ(desktop.calls, c.calls);
    EXPECT_EQ(desktop.messages.size(), c.messages);
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
    EXPECT_EQ(fields(app), before);
    EXPECT_EQ(surface.size(), drawn);

    save_as(path("ensuite.png"));
    EXPECT_EQ(content_format(path("ensuite.png")), "png");
    EXPECT_EQ(desktop.messages.size(), c.messages);
    EXPECT_EQ(entries(), QStringList{"ensuite.png"});
}

INSTANTIATE_TEST_SUITE_P(
    CancelledOrRefused, NothingWritten,
    ::testing::Values(NothingWrittenCase{"cancelled", nullptr, {"grab", "dialog"}, 0},
                      NothingWrittenCase{"an unknown extension",
                                         "dessin.xyz",
                                         {"grab", "dialog", "write", "message"},
                                         1}),
    CaseName());

// Where the screen cannot be read the window paints itself into the box, so the drawing is
// still in the file, each canvas pixel where the screen would show it.
TEST_F(Saving, AnUnreadableScreenGivesTheWindowsOwnRendering) {
    app.figure = tool::kRectangle;
    app.epaisseur = 10;
    mouse.play(drag(left, {200, 150}, {{500, 400}}));
    desktop.screen_readable = false;
    save_as(path("rendu.png"));
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"grab", "render", "dialog", "write"}));
    const QImage saved = read_rgb(path("rendu.png"));
    ASSERT_EQ(saved.size(), box().size());

    const QImage canvas = p.can->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect on_canvas(p.can->mapToGlobal(QPoint(0, 0)), p.can->size());
    const QRect shared = box() & on_canvas;
    ASSERT_GT(shared.width() * shared.height(), box().width() * box().height() * 9 / 10);
    int blue = 0;
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        for (int x = shared.left(); x <= shared.right(); ++x) {
            const QRgb c = canvas.pixel(QPoint(x, y) - on_canvas.topLeft());
            ASSERT_EQ(saved.pixel(QPoint(x, y) - box().topLeft()), c) << x << "," << y;
            blue += c == qRgb(0, 0, 255);
        }
    }
    EXPECT_GT(blue, 1000);
}

// The screen holds what the program has drawn when its picture is taken, though no paint
// came between the change and "Enregistrer", as when both wait while the program is busy.
// The window's own screen shows what has reached the display of it.
TEST_F(Saving, ThePictureIsTakenOnceTheWindowShowsEveryChange) {
    QImage shown;
    desktop.while_grabbing = [&] {
        shown = p.fenetre.screen()
                    ->grabWindow(p.fenetre.winId())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
    };
    const QPoint canvas = p.can->mapTo(&p.fenetre, QPoint(0, 0));
    app.figure = tool::kRectangle;
    app.epaisseur = 10;
    mouse.play(drag(left, {200, 150}, {{500, 400}}));
    QApplication::processEvents();
    ASSERT_EQ(p.fenetre.screen()
                  ->grabWindow(p.fenetre.winId())
                  .toImage()
                  .pixel(canvas + QPoint(350, 150)),
              qRgb(0, 0, 255))
        << "the rectangle never reached the screen";

    app.effacer();
    save_as(path("efface.png"));
    ASSERT_FALSE(shown.isNull());
    for (int y = 140; y <= 410; y += 5) {
        for (int x = 190; x <= 510; x += 5)
            ASSERT_EQ(shown.pixel(canvas + QPoint(x, y)), qRgb(255, 255, 255)) << x << "," << y;
    }

    mouse.play(drag(left, {300, 250}, {{600, 450}}));
    save_as(path("forme.png"));
    EXPECT_EQ(shown.pixel(canvas + QPoint(450, 250)), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(canvas + QPoint(600, 350)), qRgb(0, 0, 255));
}

// With neither the screen nor the window to take the picture from, the user learns it at
// once and no dialog asks for a name.
TEST_F(Saving, NoPictureToTakeOpensNoDialog) {
    desktop.screen_readable = false;
    desktop.window_renders = false;
    const auto before = fields(app);
    desktop.paths = {path("jamais.png")};
    app.sauvegarder();
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"grab", "render", "message"}));
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].contains(QString("n\u2019a pas pu \u00eatre prise")));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(fields(app), before);
}

}  // namespace
