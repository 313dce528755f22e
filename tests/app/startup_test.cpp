#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <utility>
#include <vector>

#include "test_support/app_fixture.h"

namespace {

using StartUp = AppFixture;

// The start values as a user of a fresh window meets them: before a tool is chosen a left
// drag draws nothing, and the first rectangle after "Rectangle" is chosen is hollow, its
// outline blue and 3 pixels wide.
TEST_F(StartUp, FirstShapesDrawInTheStartSettings) {
    p.fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
    const gestures::Gesture stretch = gestures::drag(gestures::left, {100, 100}, {{200, 180}});
    mouse.play(stretch);
    EXPECT_EQ(surface.size(), 0u) << "no tool is chosen at start";

    QMenu* figures = nullptr;
    for (QAction* a : p.fenetre.findChild<QMenuBar*>()->actions()) {
        if (a->text() == "figures") figures = a->menu();
    }
    ASSERT_TRUE(figures);
    for (QAction* a : figures->actions()) {
        if (a->text() == "Rectangle") a->trigger();
    }
    mouse.play(stretch);
    ASSERT_EQ(surface.size(), 1u);

    // Across the middle row: white, then the left edge in blue, white inside, the right
    // edge in blue, white again.
    const QImage shown = p.can->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<std::pair<QRgb, int>> runs;
    for (int x = 80; x < 220; ++x) {
        const QRgb c = shown.pixel(x, 140);
        if (runs.empty() || runs.back().first != c) runs.push_back({c, 0});
        ++runs.back().second;
    }
    const QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].first, white);
    EXPECT_EQ(runs[1], std::pair(blue, 3));
    EXPECT_EQ(runs[2].first, white);
    EXPECT_EQ(runs[3], std::pair(blue, 3));
    EXPECT_EQ(runs[4].first, white);
}

// The inner area below the menu bar is the screen's size, and the window can grow or shrink
// in neither direction.
TEST_F(StartUp, WindowIsFixedAtTheScreenSizeBelowItsMenuBar) {
    p.fenetre.show();
    // The menu bar's height enters the sums below, so they wait until the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QMenuBar* bar = p.fenetre.findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(p.can->size(), screen);
    EXPECT_EQ(p.can->geometry().topLeft(), QPoint(0, bar->height()));
    EXPECT_EQ(p.fenetre.size(), QSize(screen.width(), screen.height() + bar->height()));
    EXPECT_EQ(p.fenetre.minimumSize(), p.fenetre.maximumSize());
    EXPECT_EQ(p.fenetre.windowTitle(), "Pintavo");
    // The request is smaller than the fixed size and must change nothing; pending events run
    // before the check so that a delayed resize would show.
    p.fenetre.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(p.fenetre.size(), QSize(screen.width(), screen.height() + bar->height()));
    const QImage shown = p.can->grab().toImage();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 255, 255));
    // Pixels count from 0, so this is the last one, and white here shows that the background
    // reaches the far corner.
    EXPECT_EQ(shown.pixel(screen.width() - 1, screen.height() - 1), qRgb(255, 255, 255));
}

// A maximise asked for, as a title bar's button asks, leaves the window as it was and not
// maximised, so the button does not turn into a "restore" button.
TEST_F(StartUp, WindowRefusesToBeMaximised) {
    p.fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
    const QSize before = p.fenetre.size();
    p.fenetre.windowHandle()->setWindowStates(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_FALSE(p.fenetre.isMaximized());
    EXPECT_FALSE(p.fenetre.windowHandle()->windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(p.fenetre.size(), before);
}

}  // namespace
