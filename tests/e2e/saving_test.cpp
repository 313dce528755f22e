#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include "e2e/x_session.h"

namespace {

using namespace gestures;

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// Where two pictures first differ, for the failure message; empty when they are equal.
std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (!count++) first = {x, y};
        }
    }
    if (!count) return {};
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) +
           "," + std::to_string(first.y());
}

// "Enregistrer" on the real program, with Qt's own save dialog on a real X server: what
// the file holds is compared with what the screen showed just before.
class SavingWindowOn : public ::testing::Test {
  protected:
    explicit SavingWindowOn(const QStringList& settings)
        : w(x, PINTAVO_BINARY, "Pintavo", settings) {}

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
        const std::vector<QRect> bar = w.menu_entries(canvas);
        ASSERT_EQ(bar.size(), 7u);
        w.click_screen(bar[2].center());  // "figures"
        std::vector<QRect> items;
        ASSERT_TRUE(w.wait_until([&](const QImage&) {
            items = w.drop_down_entries(bar[2]);
            return items.size() == 4;
        }));
        w.click_screen(items[0].center());  // "Rectangle"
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

    // Chooses "Enregistrer" and types `name` into Qt's own dialog; gives the screen as it was
    // just before the click.
    QImage save_as(const QString& name) {
        const QPoint entry = w.menu_entries(canvas).at(0).center();
        x.run("xdotool", {"mousemove", QString::number(entry.x()), QString::number(entry.y()),
                          "sleep", "0.3"});
        // The screen as it stays once every repaint has landed.
        QImage before = x.screenshot();
        for (QImage again = x.screenshot(); again != before; again = x.screenshot())
            before = again;
        x.run("xdotool", {"click", "1"});
        const auto dialog_open = [&] {
            return !x.run("xdotool", {"search", "--onlyvisible", "--name", "^Enregistrer$"})
                        .trimmed()
                        .isEmpty();
        };
        EXPECT_TRUE(wait_for(dialog_open)) << "no dialog";
        QThread::msleep(300);
        x.run("xdotool", {"type", "--delay", "20", dir.filePath(name)});
        x.run("xdotool", {"key", "Return"});
        EXPECT_TRUE(wait_for([&] { return QFile::exists(dir.filePath(name)) && !dialog_open(); }))
            << "nothing written";
        return before;
    }

    // The part of the box that shows the canvas on the screen. Rows of the menu bar may lie
    // in the box too; its entry "Enregistrer" is drawn pressed while the command runs.
    QRect canvas_in(const QRect& b) const {
        return b & QRect(w.canvas_origin(canvas), canvas) & QRect(QPoint(0, 0), x.screen());
    }
    std::string compare_canvas(const QImage& saved, const QImage& before, const QRect& b) const {
        const QRect part = canvas_in(b);
        return difference(saved.copy(part.translated(-b.topLeft())), before.copy(part));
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
    EXPECT_EQ(difference(saved, before.copy(b)), "");
    // The rectangle's top edge is in it, where the screen showed it.
    const QPoint edge = w.canvas_origin(canvas) + QPoint(400, 100) - b.topLeft();
    EXPECT_EQ(saved.pixel(edge), kBlue);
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
    ASSERT_GT(canvas_in(b).height(), b.height() - 10);
    EXPECT_EQ(compare_canvas(saved, before, b), "");
}

}  // namespace
