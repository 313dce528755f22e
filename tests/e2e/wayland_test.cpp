#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <climits>
#include <iostream>

#include "e2e/colours.h"
#include "e2e/rectangle_drag.h"
#include "e2e/wayland_session.h"
#include "support/desktop/screen_reading.h"
#include "test_support/image_difference.h"

namespace {

using namespace gestures;

// How many pixels of `saved` differ from `screen` where the picture's top-left pixel lies at
// `at` on the screen, counting only those that the screen shows and stopping past `limit`.
int differing(const QImage& saved, const QImage& screen, QPoint at, int limit = INT_MAX) {
    const QRect shown = QRect(at, saved.size()) & screen.rect();
    int count = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* p = reinterpret_cast<const QRgb*>(saved.constScanLine(y - at.y()));
        for (int x = shown.left(); x <= shown.right(); ++x) {
            if (s[x] != p[x - at.x()] && ++count > limit) return count;
        }
    }
    return count;
}

struct Placement {
    QPoint at;
    int differing = INT_MAX;
};

// Where in the window the picture matches the screen best: tried at every place where it
// lies within the window's inner area, starting from `first`.
Placement best_placement(const QImage& saved, const QImage& screen, const QRect& window,
                         QPoint first) {
    Placement best{first, differing(saved, screen, first)};
    for (int y = window.top(); y + saved.height() <= window.bottom() + 1; ++y) {
        for (int x = window.left(); x + saved.width() <= window.right() + 1; ++x) {
            if (best.differing == 0) return best;
            const int n = differing(saved, screen, {x, y}, best.differing);
            if (n < best.differing) best = {{x, y}, n};
        }
    }
    return best;
}

std::string text(QPoint p) {
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

// The real program on a real Wayland desktop, headless sway, used through its window as a
// user would, on an output of that size and scale, as a client of that Qt platform.
class SwayUser {
  protected:
    void start(QSize output, double scale, const QString& platform) {
        if (const QString why = WaylandSession::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        session = std::make_unique<WaylandSession>(output, scale);
        canvas = session->output();
        w = std::make_unique<WaylandWindow>(*session, PINTAVO_BINARY, platform);
        pictures = session->folder("pictures");
    }

    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<WaylandWindow> w;
    // The canvas as the output shows it, as large as the output.
    QSize canvas;
    QString pictures;

    QPoint at(int cx, int cy) const { return w->canvas_origin(canvas) + QPoint(cx, cy); }
    QRgb pixel(const QImage& shot, int cx, int cy) const { return shot.pixel(at(cx, cy)); }

    void draw_a_rectangle(QPoint from, QPoint to) {
        ASSERT_TRUE(w->choose(canvas, "figures", "Rectangle"));
        w->play(drag(left, {from.x(), from.y()}, {{to.x(), to.y()}}), canvas);
        ASSERT_TRUE(w->wait_until([&](const QImage& s) {
            return pixel(s, from.x(), from.y()) == kBlue && pixel(s, to.x(), to.y()) == kBlue;
        }));
    }

    // Points at "Enregistrer" and gives the screen as it stays there, then clicks.
    QImage click_enregistrer() {
        const QPoint entry =
            w->menu_entries(canvas).at(screen_reading::menu_index("Enregistrer")).center();
        session->move_pointer(entry);
        QThread::msleep(300);
        const QImage before = screen_reading::settled([this] { return session->screenshot(); });
        session->press(1);
        session->release(1);
        return before;
    }

    // Chooses "Enregistrer" and types the picture's path into Qt's own dialog; gives the
    // screen as it was just before the click.
    QImage save_as(const QString& name) {
        const QString path = QDir(pictures).filePath(name);
        const QImage before = click_enregistrer();
        EXPECT_TRUE(w->answer_dialog("Enregistrer", path)) << "no dialog";
        EXPECT_TRUE(wait_for([&] { return QFile::exists(path) && !w->dialog_open("Enregistrer"); }))
            << "nothing written";
        w->rest_pointer();
        return before;
    }

    // Waits up to twenty seconds for `ready`.
    static bool wait_for(const std::function<bool()>& ready) {
        for (int i = 0; i < 200; ++i) {
            if (ready()) return true;
            QThread::msleep(100);
        }
        return false;
    }

    static QImage read_png(const QString& path) {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }
};

// Once as a Wayland client, once as an X client of XWayland.
class OnSway : public SwayUser, public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { start({1280, 1024}, 1, GetParam()); }
};

TEST_P(OnSway, OpensWithItsTitleAndTheSevenMenuEntries) {
    const QJsonObject node = w->node();
    EXPECT_EQ(node.value("name").toString(), "Pintavo");
    EXPECT_EQ(node.value("shell").toString(),
              GetParam() == std::string("wayland") ? "xdg_shell" : "xwayland");
    const QRect client = w->client();
    const int menu_bar = client.height() - canvas.height();
    EXPECT_EQ(client.width(), canvas.width());
    EXPECT_GT(menu_bar, 10);
    EXPECT_LT(menu_bar, 60);
    EXPECT_EQ(w->menu_entries(canvas).size(), 7u);
    const QImage shot = session->screenshot();
    EXPECT_EQ(pixel(shot, 0, 0), kWhite);
    EXPECT_EQ(pixel(shot, 640, 500), kWhite);
}

// A rectangle through the menu and a drag: its 3-px blue outline lands on the rows and
// columns around its corners.
TEST_P(OnSway, DrawsARectangleWithTheLeftButton) {
    ASSERT_TRUE(w->choose(canvas, "figures", "Rectangle"));
    w->play(drag(left, {400, 300}, {{450, 350}, {600, 450}}), canvas);
    ASSERT_TRUE(w->wait_until([&](const QImage& s) { return pixel(s, 500, 300) == kBlue; }));
    const QImage shot = session->screenshot();
    for (int y : {299, 300, 301, 449, 450, 451})
        EXPECT_EQ(pixel(shot, 500, y), kBlue) << y;
    for (int y : {298, 302, 448, 452})
        EXPECT_EQ(pixel(shot, 500, y), kWhite) << y;
    for (int x : {399, 400, 401, 599, 600, 601})
        EXPECT_EQ(pixel(shot, x, 380), kBlue) << x;
    EXPECT_EQ(pixel(shot, 500, 380), kWhite);
}

// A right drag that takes the rectangle by its outline carries it away whole.
TEST_P(OnSway, MovesTheRectangleWithARightDrag) {
    draw_a_rectangle({400, 300}, {600, 450});
    w->play(rectangle_drag::right_drag(), canvas);
    ASSERT_TRUE(w->wait_until([&](const QImage& s) { return pixel(s, 650, 420) == kBlue; }));
    const QImage shot = session->screenshot();
    rectangle_drag::expect_carried([&](int x, int y) { return pixel(shot, x, y); });
}

// The file holds what the screen showed of the canvas. Where on the screen the picture
// starts is left to what the program can learn of its window there, so the test finds the
// place where it matches best and prints it beside the place that the window's frame gives.
TEST_P(OnSway, EnregistrerSavesWhatTheScreenShowsOfTheCanvas) {
    draw_a_rectangle({100, 100}, {700, 500});
    const QImage before = save_as("dessin.png");
    const QImage saved = read_png(QDir(pictures).filePath("dessin.png"));
    ASSERT_EQ(saved.size(), canvas - QSize(16, 55));

    const QRect client = w->client();
    const QPoint framed = client.topLeft() + QPoint(15, 55);
    const QPoint origin = w->canvas_origin(canvas);
    const int framed_differing = differing(saved, before, framed);
    const Placement best = best_placement(saved, before, client, framed);
    int black = 0;
    for (int y = 0; y < saved.height(); ++y) {
        for (int x = 0; x < saved.width(); ++x)
            black += saved.pixel(x, y) == qRgb(0, 0, 0);
    }
    const std::string report =
        std::string(GetParam()) + ": the picture is " + std::to_string(saved.width()) + "x" +
        std::to_string(saved.height()) + ", " + std::to_string(black) +
        " of its pixels black; at the frame + (15, 55), " + text(framed) + " on the output, " +
        std::to_string(framed_differing) + " pixels differ from the screen; the best place is " +
        text(best.at) + ", the canvas's top-left + " + text(best.at - origin) + ", where " +
        std::to_string(best.differing) + " differ";
    std::cout << report << std::endl;
    RecordProperty("placement", report);
    EXPECT_EQ(best.differing, 0) << report;
}

// Escape in the dialog writes nothing, and "Enregistrer" works at once again afterwards:
// the second save's file is the only one.
TEST_P(OnSway, ACancelledDialogWritesNothing) {
    draw_a_rectangle({100, 100}, {300, 250});
    click_enregistrer();
    ASSERT_TRUE(w->cancel_dialog("Enregistrer"));
    w->rest_pointer();
    save_as("apres.png");
    EXPECT_EQ(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"apres.png"});
}

INSTANTIATE_TEST_SUITE_P(Platforms, OnSway, ::testing::Values("wayland", "xcb"),
                         [](const auto& info) { return std::string(info.param); });

struct Scaled {
    double scale;
    const char* platform;
};

void PrintTo(const Scaled& s, std::ostream* os) {
    *os << s.platform << " at " << s.scale;
}

// The program on an output of 1600x1000 pixels that sway scales. Qt 6.4 draws a Wayland
// client's window at a whole scale only, the next one up, and an X client's at 1; sway then
// scales them to the output.
class OnScaledSway : public SwayUser, public ::testing::TestWithParam<Scaled> {
  protected:
    void SetUp() override { start({1600, 1000}, GetParam().scale, GetParam().platform); }
};

// The picture has the output's own pixels, as many as the screen shows of the box, and each
// is what the screen shows there to a level of each colour: shapes, antialiased edges and
// the help texts' italics. The command line prints how far it is from the screen.
TEST_P(OnScaledSway, EnregistrerSavesWhatTheScreenShowsInItsOwnPixels) {
    ASSERT_TRUE(w->choose(canvas, "Aide", "Aide"));
    draw_a_rectangle({100, 200}, {700, 600});
    ASSERT_TRUE(w->choose(canvas, "figures", "elipse"));
    w->play(drag(left, {800, 250}, {{1300, 700}}), canvas);
    save_as("dessin.png");
    const QImage saved = read_png(QDir(pictures).filePath("dessin.png"));
    // The screen once the dialog has gone, with the pointer in the output's top-left corner,
    // where its image stays above the box even at 2: on "Enregistrer" it reaches down into
    // the box, and in the bottom-right corner a pointer image whose hot spot is not its own
    // corner shows a few pixels of it inside.
    session->move_pointer({0, 0});
    const QImage shown = screen_reading::settled([this] { return session->screenshot(); });
    const QRect box(w->client().topLeft() + QPoint(15, 55), canvas - QSize(16, 55));
    const ImageDifference exact = image_difference(saved, shown.copy(box));
    const std::string report = std::string(GetParam().platform) + " at scale " +
                               QString::number(GetParam().scale).toStdString() +
                               ": the picture is " + std::to_string(saved.width()) + "x" +
                               std::to_string(saved.height()) + "; " +
                               (exact.text().empty() ? "it is the screen" : exact.text());
    std::cout << report << std::endl;
    RecordProperty("difference", report);
    ASSERT_EQ(saved.size(), QSize(1584, 945));
    EXPECT_EQ(image_difference(saved, shown.copy(box), 1).text(), "") << report;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, OnScaledSway,
    ::testing::Values(Scaled{1, "wayland"}, Scaled{1.25, "wayland"}, Scaled{2, "wayland"},
                      Scaled{1, "xcb"}, Scaled{1.25, "xcb"}, Scaled{2, "xcb"}),
    [](const auto& info) {
        return std::string(info.param.platform) + "_at_" +
               QString::number(info.param.scale).replace('.', '_').toStdString();
    });

}  // namespace
