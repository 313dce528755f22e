#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "support/app_fixture.h"

namespace {

using StartUp = AppFixture;

TEST_F(StartUp, FieldsHoldTheirStartValues) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(app.d.fenetre, &p.fenetre);
    EXPECT_EQ(app.d.can, p.can);
    EXPECT_EQ(app.d.largeur, screen.width());
    EXPECT_EQ(app.d.hauteur, screen.height());
    EXPECT_EQ(app.fen.fenetre, &p.fenetre);
    EXPECT_EQ(app.fen.geometry,
              std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    EXPECT_EQ(app.fen.title, "Pintavo");
    EXPECT_EQ(app.fen.background, "white");
    EXPECT_EQ(app.x, 0);
    EXPECT_EQ(app.y, 0);
    EXPECT_EQ(app.xinit, 0);
    EXPECT_EQ(app.yinit, 0);
    EXPECT_FALSE(app.precedent.x);
    EXPECT_FALSE(app.precedent.y);
    EXPECT_EQ(app.transparent, "");
    EXPECT_EQ(app.couleur, "blue");
    EXPECT_EQ(app.couleur1, "");
    EXPECT_FALSE(app.widget);
    EXPECT_EQ(app.figure, tool::kNone);
    EXPECT_EQ(app.epaisseur, 3);
    EXPECT_EQ(surface.size(), 0u);
}

// The inner area below the menu bar is the screen's size, and the window can grow or shrink
// in neither direction.
TEST_F(StartUp, WindowIsFixedAtTheScreenSizeBelowItsMenuBar) {
    p.fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QMenuBar* bar = p.fenetre.findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(p.can->size(), screen);
    EXPECT_EQ(p.can->geometry().topLeft(), QPoint(0, bar->height()));
    EXPECT_EQ(p.fenetre.size(), QSize(screen.width(), screen.height() + bar->height()));
    EXPECT_EQ(p.fenetre.minimumSize(), p.fenetre.maximumSize());
    EXPECT_EQ(p.fenetre.windowTitle(), "Pintavo");
    p.fenetre.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(p.fenetre.size(), QSize(screen.width(), screen.height() + bar->height()));
    const QImage shown = p.can->grab().toImage();
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 255, 255));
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
