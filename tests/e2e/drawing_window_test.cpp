#include <gtest/gtest.h>

#include <QThread>

#include "e2e/colours.h"
#include "e2e/rectangle_drag.h"
#include "support/desktop/x_session.h"
#include "test_support/desktop_entry.h"

namespace {

using namespace gestures;

// The real program on a real X server, used through its window as a user would.
class DrawingWindow : public ::testing::Test {
  protected:
    XSession x;
    ProgramWindow w{x, PINTAVO_BINARY, "Pintavo"};
    const QSize canvas = x.screen();
    const QPoint origin = w.canvas_origin(canvas);

    QPoint at(int cx, int cy) const { return origin + QPoint(cx, cy); }
    QRgb pixel(const QImage& shot, int cx, int cy) const { return shot.pixel(at(cx, cy)); }

    void choose(const QString& entry, const QString& item = {}) {
        ASSERT_TRUE(w.choose(canvas, entry, item));
    }
};

TEST_F(DrawingWindow, OpensAtTheScreenSizeAndStaysSo) {
    EXPECT_EQ(x.run("xdotool", {"getwindowname", w.id()}).trimmed(), "Pintavo");
    const QRect client = w.client();
    const int menu_bar = client.height() - canvas.height();
    EXPECT_EQ(client.width(), canvas.width());
    EXPECT_GT(menu_bar, 10);
    EXPECT_LT(menu_bar, 60);
    const QImage shot = x.screenshot();
    EXPECT_EQ(pixel(shot, 0, 0), kWhite);
    EXPECT_EQ(pixel(shot, canvas.width() - 2, 500),
              kWhite);                        // the last column lies under the frame's edge
    EXPECT_NE(pixel(shot, 200, -2), kWhite);  // the menu bar

    // The window manager offers neither resizing by the edges nor maximising, and what a
    // user or a program asks of it changes nothing.
    const QString allowed = x.run("xprop", {"-id", w.id(), "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_TRUE(allowed.contains("_NET_WM_ACTION_CLOSE")) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_RESIZE")) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains("_NET_WM_ACTION_MAXIMIZE")) << allowed.toStdString();
    x.run("xdotool", {"windowsize", w.id(), "300", "200"});
    x.run("xdotool", {"windowsize", w.id(), "1500", "1200"});
    x.run("xdotool", {"mousemove", "1200", "900", "keydown", "alt", "mousedown", "3", "mousemove",
                      "1000", "700", "sleep", "0.2", "mouseup", "3", "keyup", "alt"});
    x.run("wmctrl", {"-i", "-r", w.id(), "-b", "add,maximized_vert,maximized_horz"});
    QThread::msleep(500);
    EXPECT_EQ(w.client().size(), client.size());
}

// Docks and task bars match the window to the desktop entry by its class, and show the icon
// that it carries in several sizes.
TEST_F(DrawingWindow, CarriesTheClassItsDesktopEntryNamesAndTheIcon) {
    const QString entry = PINTAVO_SOURCE_DIR "/data/" PINTAVO_APP_ID ".desktop";
    const QString wm_class = desktop_entry_value(entry, "StartupWMClass");
    ASSERT_FALSE(wm_class.isEmpty());
    EXPECT_EQ(w.window_class(), wm_class);
    const QString icon = x.run("xprop", {"-id", w.id(), "_NET_WM_ICON"});
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"})
        EXPECT_TRUE(icon.contains(size)) << size;
}

// A rectangle through the menu and a drag: its 3-px blue outline lands on the rows and
// columns around its corners, then "Effacer" leaves the canvas white.
TEST_F(DrawingWindow, DrawsARectangleAndEffacerClearsIt) {
    choose("figures", "Rectangle");
    w.play(drag(left, {400, 300}, {{450, 350}, {600, 450}}), canvas);
    ASSERT_TRUE(w.wait_until([&](const QImage& s) { return pixel(s, 500, 300) == kBlue; }));
    const QImage shot = x.screenshot();
    for (int y : {299, 300, 301, 449, 450, 451})
        EXPECT_EQ(pixel(shot, 500, y), kBlue) << y;
    for (int y : {298, 302, 448, 452})
        EXPECT_EQ(pixel(shot, 500, y), kWhite) << y;
    for (int x : {399, 400, 401, 599, 600, 601})
        EXPECT_EQ(pixel(shot, x, 380), kBlue) << x;
    EXPECT_EQ(pixel(shot, 500, 380), kWhite);

    choose("Effacer");
    ASSERT_TRUE(w.wait_until([&](const QImage& s) { return pixel(s, 500, 300) == kWhite; }));
    const QImage cleared = x.screenshot();
    for (int y = 290; y < 460; y += 3) {
        for (int x = 390; x < 610; x += 3)
            ASSERT_EQ(pixel(cleared, x, y), kWhite) << x << "," << y;
    }
}

// A right drag that takes the rectangle by its outline carries it away whole.
TEST_F(DrawingWindow, MovesARectangleByItsOutline) {
    choose("figures", "Rectangle");
    w.play(drag(left, {400, 300}, {{600, 450}}), canvas);
    ASSERT_TRUE(w.wait_until([&](const QImage& s) { return pixel(s, 500, 300) == kBlue; }));
    w.play(rectangle_drag::right_drag(), canvas);
    ASSERT_TRUE(w.wait_until([&](const QImage& s) { return pixel(s, 650, 420) == kBlue; }));
    const QImage shot = x.screenshot();
    rectangle_drag::expect_carried([&](int cx, int cy) { return pixel(shot, cx, cy); });
}

TEST_F(DrawingWindow, ClosingEndsTheProgramWithoutAQuestion) {
    choose("Aide", "Aide");  // the canvas holds items
    w.close();
    ASSERT_TRUE(w.process().waitForFinished(10000));
    EXPECT_EQ(w.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(w.process().exitCode(), 0);
}

}  // namespace
