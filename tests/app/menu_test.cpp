/*
 * Checks the window's menu bar from both sides: what it offers and what its entries do. Two tests
 * walk the bar's actions and their drop-downs and compare labels, backgrounds and the absence of
 * shortcuts. The other two set entries off, by a mouse click at their place in the bar or by
 * triggering the action, then read the effect from the fixture's app, surface and desktop.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "test_support/app_fixture.h"

namespace {

class MenuBar : public AppFixture {
  protected:
    QMenuBar* bar() { return p.fenetre.findChild<QMenuBar*>(); }
    // The label must match the entry's text exactly, case included ("figures", not "Figures"); the
    // tests use the result without checking for null.
    QAction* entry(const QString& label) {
        for (QAction* a : bar()->actions()) {
            if (a->text() == label) return a;
        }
        return nullptr;
    }
};

struct Entry {
    QString label;
    // qRgb sets the alpha byte to 255, so no real colour, not even black, equals 0.
    QRgb background;  // 0 for a direct command
    QStringList items;
};

TEST_F(MenuBar, SevenEntriesInOrderWithTheirDropDowns) {
    const std::vector<Entry> expected = {
        {"Enregistrer", 0, {}},
        {"Couleurs", 0, {}},
        {"figures", qRgb(255, 255, 255), {"Rectangle", "elipse", "ligne", "trait"}},
        {"Epaisseur",
         qRgb(0x90, 0xee, 0x90),
         {QString::fromUtf8("\u2581\u2581"), QString::fromUtf8("\u2582\u2582"),
          QString::fromUtf8("\u2583\u2583"), QString::fromUtf8("\u2584\u2584")}},
        {"Transparent", 0, {}},
        {"Effacer", 0, {}},
        {"Aide", qRgb(0xff, 0xc0, 0xcb), {"Aide"}},
    };
    const QList<QAction*> actions = bar()->actions();
    // Stops the test here on a mismatch, since the loop indexes actions by the expected positions.
    ASSERT_EQ(actions.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QAction* a = actions[qsizetype(i)];
        const Entry& e = expected[i];
        EXPECT_EQ(a->text(), e.label);
        QMenu* menu = a->menu();
        ASSERT_EQ(menu != nullptr, e.background != 0) << e.label.toStdString();
        if (!menu) continue;
        QStringList items;
        for (QAction* item : menu->actions())
            items << item->text();
        EXPECT_EQ(items, e.items);
        EXPECT_FALSE(menu->isTearOffEnabled());
        // Below the last entry the menu shows nothing but its background.
        menu->ensurePolished();
        // The menu is never shown, so it must take the size of its contents before it is grabbed.
        menu->adjustSize();
        const QImage img = menu->grab().toImage();
        EXPECT_EQ(img.pixel(img.width() / 2, img.height() - 3), e.background)
            << e.label.toStdString();
    }
}

TEST_F(MenuBar, NoShortcutsMnemonicsOrIcons) {
    std::vector<QAction*> all;
    for (QAction* a : bar()->actions()) {
        all.push_back(a);
        if (a->menu()) {
            for (QAction* item : a->menu()->actions())
                all.push_back(item);
        }
    }
    // 7 entries in the bar and 4 + 4 + 1 items in the drop-downs.
    ASSERT_EQ(all.size(), 16u);
    for (QAction* a : all) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
        // Also rules out "&&", which shows as a plain ampersand and gives no mnemonic.
        EXPECT_FALSE(a->text().contains('&'));
        EXPECT_TRUE(a->icon().isNull());
    }
}

// A click on a direct command in the bar runs it at once and opens nothing.
TEST_F(MenuBar, DirectCommandsRunWhenClicked) {
    // The clicks need the bar laid out, as they aim at the centre of each entry's geometry.
    p.fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.fenetre));
    QTest::mouseClick(bar(), Qt::LeftButton, {},
                      bar()->actionGeometry(entry("Transparent")).center());
    EXPECT_EQ(app.transparent, "oui");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    desktop.colours = {"#102030"};
    QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(entry("Couleurs")).center());
    EXPECT_EQ(desktop.colour_dialogs, 1);
    EXPECT_EQ(app.couleur, "#102030");

    // Puts two texts on the surface first, so that finding it empty after "Effacer" proves
    // something.
    entry("Aide")->menu()->actions()[0]->trigger();
    EXPECT_EQ(surface.size(), 2u);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(entry("Effacer")).center());
    EXPECT_EQ(surface.size(), 0u);
}

TEST_F(MenuBar, DropDownEntriesSetTheirValues) {
    const std::vector<std::pair<int, QString>> tools = {{tool::kRectangle, "Rectangle"},
                                                        {tool::kEllipse, "elipse"},
                                                        {tool::kFreehandLine, "ligne"},
                                                        {tool::kStraightSegment, "trait"}};
    for (const auto& [code, label] : tools) {
        for (QAction* a : entry("figures")->menu()->actions()) {
            if (a->text() == label) a->trigger();
        }
        EXPECT_EQ(app.figure, code) << label.toStdString();
    }
    const int widths[] = {3, 5, 8, 10};
    const QList<QAction*> thick = entry("Epaisseur")->menu()->actions();
    // Goes through 10, 8, 5, 3; figure still holds the segment tool that "trait", last in the loop
    // above, selected.
    for (int i = 3; i >= 0; --i) {
        thick[i]->trigger();
        EXPECT_EQ(app.epaisseur, widths[i]);
        EXPECT_EQ(app.figure, tool::kStraightSegment);  // a thickness changes nothing else
    }
}

}  // namespace
