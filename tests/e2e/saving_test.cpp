#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include "e2e/colours.h"
#include "support/desktop/screen_reading.h"
#include "support/desktop/x_session.h"
#include "test_support/image_difference.h"

namespace {

using namespace gestures;

const QRgb kBlack = qRgb(0, 0, 0);

// "Enregistrer" on the real program, with Qt's own save dialog on a real X server: what
// the file holds is compared with what the screen showed just before.
class SavingWindowOn : public ::testing::Test {
  protected:
    explicit SavingWindowOn(const QStringList& settings, int x_screens = 1)
        : x(QSize(1280, 1024), x_screens), w(x, PINTAVO_BINARY, "Pintavo", settings) {}

    XSession x;
    ProgramWindow w;
    const QSize canvas = x.screen();
    QTemporaryDir dir;

    // Waits up to ten seconds for `ready`.
    bool wait_for(const std::function<bool()>& ready) const {
        for (int i = 0; i < 100; ++i) {
            if (ready()) return true;
            QThread::msleep(100);
        }
        return false;
    }

    void draw_a_rectangle(QPoint from, QPoint to) {
        ASSERT_TRUE(w.choose(canvas, "figures", "Rectangle"));
        w.play(drag(left, {from.x(), from.y()}, {{to.x(), to.y()}}), canvas);
        const QPoint o = w.canvas_origin(canvas);
        ASSERT_TRUE(w.wait_until([&](const QImage& s) {
            return s.pixel(o + from) == kBlue && s.pixel(o + to) == kBlue;
        }));
    }

    // The capture box for the frame where the window manager says it stands now and for the
    // inner area, the canvas as large as the screen: 15 right of the frame and 55 below it,
    // 16 narrower and 55 lower than the canvas.
    QRect box() const { return {w.frame_origin() + QPoint(15, 55), canvas - QSize(16, 55)}; }

    // Chooses "Enregistrer" and types `name` into Qt's own dialog, answering yes where the
    // dialog asks whether to replace the file of that name; gives the screen as it was just
    // before the click.
    QImage save_as(const QString& name) {
        const QString path = dir.filePath(name);
        const bool replaces = QFile::exists(path);
        const QDateTime before_save = QFileInfo(path).lastModified();
        const QPoint entry =
            w.menu_entries(canvas).at(ProgramWindow::menu_index("Enregistrer")).center();
        x.run("xdotool", x.mousemove(entry) + QStringList{"sleep", "0.3"});
        const QImage before = screen_reading::settled([this] { return x.screenshot(); });
        x.run("xdotool", {"click", "1"});
        EXPECT_TRUE(w.answer_dialog("Enregistrer", path)) << "no dialog";
        if (replaces) confirm_replace();
        wait_until_written(path, before_save);
        return before;
    }

    // The dialog's question, a second window of the same title: "Oui", by its mnemonic.
    void confirm_replace() {
        EXPECT_TRUE(wait_for([&] {
            return x.run("xdotool", {"search", "--onlyvisible", "--name", "^Enregistrer$"})
                       .trimmed()
                       .split('\n')
                       .size() == 2;
        })) << "no question before the file is replaced";
        x.run("xdotool", {"key", "o"});
    }

    void wait_until_written(const QString& path, const QDateTime& before) {
        EXPECT_TRUE(wait_for([&] {
            return QFile::exists(path) && QFileInfo(path).lastModified() != before &&
                   !w.dialog_open("Enregistrer");
        })) << "nothing written";
    }

    // The part of the box that shows the canvas on the screen. Rows of the menu bar may lie
    // in the box too; its entry "Enregistrer" is drawn pressed while the command runs.
    QRect canvas_in(const QRect& b) const {
        return b & QRect(w.canvas_origin(canvas), canvas) & QRect(QPoint(0, 0), x.screen());
    }
    std::string compare_canvas(const QImage& saved, const QImage& before, const QRect& b) const {
        const QRect part = canvas_in(b);
        return image_difference(saved.copy(part.translated(-b.topLeft())), before.copy(part))
            .text();
    }

    static QImage read_png(const QString& path) {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }
};

class SavingWindow : public SavingWindowOn {
  protected:
    SavingWindow() : SavingWindowOn({}) {}
};

TEST_F(SavingWindow, TheFileHoldsTheScreenInsideTheCaptureBox) {
    draw_a_rectangle({100, 100}, {700, 500});
    const QRect b = box();
    ASSERT_TRUE(x.screenshot().rect().contains(b));
    const QImage before = save_as("dessin.png");
    const QImage saved = read_png(dir.filePath("dessin.png"));
    ASSERT_EQ(saved.size(), canvas - QSize(16, 55));
    ASSERT_EQ(canvas_in(b), b);
    EXPECT_EQ(image_difference(saved, before.copy(b)).text(), "");
    // The rectangle's top edge is in it, where the screen showed it.
    const QPoint edge = w.canvas_origin(canvas) + QPoint(400, 100) - b.topLeft();
    EXPECT_EQ(saved.pixel(edge), kBlue);
}

// The second X screen of a display is a desktop of its own, at the same coordinates as the
// first: the picture comes from the screen that shows the window, not from the other one.
class SavingWindowOnTheSecondXScreen : public SavingWindowOn {
  protected:
    SavingWindowOnTheSecondXScreen() : SavingWindowOn({}, 2) {}
};

TEST_F(SavingWindowOnTheSecondXScreen, TheFileHoldsThatScreen) {
    draw_a_rectangle({100, 100}, {700, 500});
    const QRect b = box();
    const QImage before = save_as("dessin.png");
    const QImage saved = read_png(dir.filePath("dessin.png"));
    ASSERT_EQ(saved.size(), canvas - QSize(16, 55));
    EXPECT_EQ(image_difference(saved, before.copy(b)).text(), "");
}

// A name of 255 bytes, as long as a folder takes, is written and then replaced.
TEST_F(SavingWindow, ALongestNameSavedTwiceHoldsTheSecondPicture) {
    const QString name = QString(251, 'c') + ".png";
    draw_a_rectangle({100, 100}, {300, 250});
    save_as(name);
    draw_a_rectangle({400, 300}, {700, 500});
    const QImage before = save_as(name);
    const QImage saved = read_png(dir.filePath(name));
    EXPECT_EQ(compare_canvas(saved, before, box()), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{name});
}

// "Effacer" then "Enregistrer" handled in one go, before the canvas has been repainted:
// the picture shows the canvas as the program holds it, white. The program is stopped
// while the clicks come, so that it finds them all waiting, as when it is busy.
TEST_F(SavingWindow, EffacerThenEnregistrerInOneBatchSavesTheClearedCanvas) {
    draw_a_rectangle({100, 100}, {700, 500});
    const std::vector<QRect> bar = w.menu_entries(canvas);
    ASSERT_EQ(bar.size(), 7u);
    const QPoint o = w.canvas_origin(canvas);
    auto on = [&](const QRect& entry) {
        return Point{entry.center().x() - o.x(), entry.center().y() - o.y()};
    };
    const qint64 pid = w.process().processId();
    ASSERT_EQ(kill(pid_t(pid), SIGSTOP), 0);
    const QRect effacer = bar[ProgramWindow::menu_index("Effacer")];
    const QRect enregistrer = bar[ProgramWindow::menu_index("Enregistrer")];
    w.play_at_once({press(left, on(effacer)), release(left, on(effacer)),
                    press(left, on(enregistrer)), release(left, on(enregistrer))},
                   canvas);
    ASSERT_EQ(kill(pid_t(pid), SIGCONT), 0);
    const QString path = dir.filePath("efface.png");
    ASSERT_TRUE(w.answer_dialog("Enregistrer", path));
    wait_until_written(path, {});
    const QImage saved = read_png(path);
    const QRect part = canvas_in(box()).translated(-box().topLeft());
    ASSERT_FALSE(part.isEmpty());
    int drawn = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x)
            drawn += saved.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_EQ(drawn, 0) << "pixels of the erased drawing in the picture";
}

// Beyond the screen's right and bottom edges the picture is black, and it keeps its size.
TEST_F(SavingWindow, AWindowPartlyOffTheScreenGivesBlackBeyondTheEdge) {
    draw_a_rectangle({100, 100}, {400, 300});
    const QPoint was = w.frame_origin();
    x.run("xdotool", {"windowmove", w.id(), "300", "200"});
    ASSERT_TRUE(wait_for([&] { return w.frame_origin() != was; }));
    QThread::msleep(300);
    const QRect b = box();
    const QRect screen(QPoint(0, 0), x.screen());
    ASSERT_FALSE(screen.contains(b));
    const QImage before = save_as("decale.png");
    const QImage saved = read_png(dir.filePath("decale.png"));
    ASSERT_EQ(saved.size(), canvas - QSize(16, 55));
    EXPECT_EQ(canvas_in(b), b & screen);
    EXPECT_EQ(compare_canvas(saved, before, b), "");
    int beyond = 0;
    for (int y = 0; y < saved.height(); ++y) {
        for (int x = 0; x < saved.width(); ++x) {
            if (screen.contains(b.topLeft() + QPoint(x, y))) continue;
            ASSERT_EQ(saved.pixel(x, y), kBlack) << x << "," << y;
            ++beyond;
        }
    }
    EXPECT_GT(beyond, 0);
    const QPoint edge = w.canvas_origin(canvas) + QPoint(250, 100) - b.topLeft();
    EXPECT_EQ(saved.pixel(edge), kBlue);
}

// Where the display is scaled the picture holds every pixel the screen shows, in the
// screen's own pixels: the canvas is as large as the screen in those, and so is the
// picture, less 16 and 55.
class SavingScaledWindow : public SavingWindowOn {
  protected:
    SavingScaledWindow() : SavingWindowOn({"QT_SCALE_FACTOR=2"}) {}
};

TEST_F(SavingScaledWindow, TheFileHoldsTheScreenInItsOwnPixels) {
    draw_a_rectangle({100, 100}, {700, 500});
    const QRect b = box();
    const QImage before = save_as("dessin.png");
    const QImage saved = read_png(dir.filePath("dessin.png"));
    ASSERT_EQ(saved.size(), canvas - QSize(16, 55));
    // The menu bar, twice as high, reaches into the box's top rows, as many as the
    // desktop's font makes it high: 3 under DejaVu Sans, 11 under Nimbus Sans. The rest of
    // the box, most of it, holds the canvas that the picture is compared with.
    ASSERT_GT(canvas_in(b).height(), b.height() * 9 / 10);
    EXPECT_EQ(compare_canvas(saved, before, b), "");
}

}  // namespace
