#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "e2e/drop_downs.h"
#include "test_support/case_name.h"
#include "support/desktop/screen_reading.h"

namespace {

using drop_downs::Look;
using drop_downs::QtTheme;

// WCAG 2's least contrast for text (level AA).
constexpr double kReadable = 4.5;
// Where a drop-down ends shows as a line at least this far from the canvas's white: Fusion's
// frame around a white menu is grey at 2.6, and the palest design background, light green,
// reaches only 1.4 with no frame at all.
constexpr double kEdge = 2.0;

// A desktop's Qt settings, as qt6ct gives them to a desktop without a Qt theme of its own.
struct Desktop {
    const char* what;
    const char* style;  // none: Qt's own choice, with no platform theme
    QString scheme;     // a qt6ct colour scheme; empty for the style's own palette
    QRgb bar;           // the menu bar's colour, that of the palette
    bool lit_side;      // whether the style draws a frame's left side darker than white
};

using drop_downs::kDarkScheme;
using drop_downs::kHighContrastScheme;

// Windows draws the lit side of its raised frame in the menu's own colour and the palette's
// Light, both white under a light palette: on the white canvas a white drop-down shows its
// right and bottom edges only, as any menu does there.
const Desktop kDesktops[] = {
    {"Qt default", nullptr, {}, qRgb(0xef, 0xef, 0xef), true},
    {"dark", "Fusion", kDarkScheme, qRgb(0x22, 0x20, 0x20), true},
    {"high contrast", "Fusion", kHighContrastScheme, qRgb(0, 0, 0), true},
    {"Windows dark", "Windows", kDarkScheme, qRgb(0x42, 0x42, 0x45), true},
    {"Windows light", "Windows", {}, qRgb(0xef, 0xef, 0xef), false},
};

struct DropDown {
    QString entry;
    QRgb background;
};
const DropDown kDropDowns[] = {
    {"figures", qRgb(255, 255, 255)},
    {"Epaisseur", qRgb(0x90, 0xee, 0x90)},
    {"Aide", qRgb(0xff, 0xc0, 0xcb)},
};

void PrintTo(const Desktop& d, std::ostream* out) {
    *out << d.what;
}

std::unique_ptr<QtTheme> theme_of(const Desktop& d) {
    return d.style ? std::make_unique<QtTheme>(d.style, d.scheme) : nullptr;
}

class DropDowns : public ::testing::TestWithParam<Desktop> {
  protected:
    XSession x;
    std::unique_ptr<QtTheme> theme = theme_of(GetParam());
    ProgramWindow w{x, PINTAVO_BINARY, "Pintavo", theme ? theme->settings() : QStringList()};
    const QSize canvas = x.screen();
};

// Each drop-down keeps its own background whatever the palette, with the style's frame
// around it on the canvas, and text that reads on it, the highlighted entry's too. The
// menu bar takes the desktop's palette as it is.
TEST_P(DropDowns, ShowWhereTheyEndAndReadOnTheirBackground) {
    const Desktop& d = GetParam();
    for (const DropDown& dd : kDropDowns) {
        SCOPED_TRACE(dd.entry.toStdString());
        const Look look = drop_downs::read(x, w, canvas, dd.entry);
        SCOPED_TRACE(drop_downs::describe(look).toStdString());
        EXPECT_EQ(look.bar, d.bar);
        EXPECT_TRUE(look.typed_as_menu);  // which a compositing desktop gives a shadow
        EXPECT_EQ(look.body, dd.background);
        for (std::size_t i = 0; i < look.entries.size(); ++i)
            EXPECT_GE(look.entries[i], kReadable) << "entry " << i;
        EXPECT_GE(look.highlighted, kReadable);
        EXPECT_GE(look.right, kEdge);
        EXPECT_GE(look.bottom, kEdge);
        if (d.lit_side) {
            EXPECT_GE(look.left, kEdge);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DropDowns, ::testing::ValuesIn(kDesktops), CaseName());

// Under a dark palette the dialogs are dark too: only the drop-downs keep their own colours.
TEST(DarkDesktop, DialogsFollowThePalette) {
    XSession x;
    const QtTheme theme("Fusion", kDarkScheme);
    ProgramWindow w(x, PINTAVO_BINARY, "Pintavo", theme.settings());
    const QSize canvas = x.screen();
    for (const QString& entry : {QString("Enregistrer"), QString("Couleurs")}) {
        SCOPED_TRACE(entry.toStdString());
        const QString title = entry == "Couleurs" ? "Sélectionner une couleur" : "Enregistrer";
        ASSERT_TRUE(w.choose(canvas, entry));
        QString id;
        for (int i = 0; i < 100 && id.isEmpty(); ++i) {
            id = x.run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"})
                     .section('\n', 0, 0)
                     .trimmed();
            QThread::msleep(100);
        }
        ASSERT_FALSE(id.isEmpty()) << "no dialog";
        QThread::msleep(500);  // a window just mapped may not have painted yet
        const QRect dialog = drop_downs::window_rect(x, id);
        const QImage shot = screen_reading::settled([&x] { return x.screenshot(); });
        // Most of a dialog is its window's or its list's background, #222020 or #3d3d3d under
        // this palette, where a light dialog shows #efefef or white.
        EXPECT_LT(qGray(screen_reading::commonest(shot, dialog)), 80);
        x.run("xdotool", {"key", "Escape"});
        for (int i = 0; i < 50 && w.dialog_open(title); ++i)
            QThread::msleep(100);
        ASSERT_FALSE(w.dialog_open(title));
    }
}

}  // namespace
