#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "app/readable_palette.h"

namespace {

TEST(ContrastRatio, RunsFromOneToTwentyOne) {
    EXPECT_DOUBLE_EQ(contrast_ratio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(contrast_ratio(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(contrast_ratio(QColor("#90ee90"), QColor("#90ee90")), 1);
    // Grey #767676 is the palest that reads on white at WCAG's 4.5, #777777 the first not to.
    EXPECT_GT(contrast_ratio(QColor("#767676"), Qt::white), kReadableContrast);
    EXPECT_LT(contrast_ratio(QColor("#777777"), Qt::white), kReadableContrast);
}

QPalette fusion_palette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    return fusion->standardPalette();
}

// A palette with `text` for every kind of text and `highlight` under `highlighted`.
QPalette palette_of(const QColor& text, const QColor& highlight, const QColor& highlighted) {
    QPalette p = fusion_palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlighted);
    return p;
}

struct Case {
    const char* what;
    QPalette palette;
};

// A text colour that reads already stays; any other gives way to one that reads.
void expect_reads(const QColor& before, const QColor& after, const QColor& under) {
    EXPECT_GE(contrast_ratio(after, under), kReadableContrast) << after.name().toStdString();
    if (contrast_ratio(before, under) >= kReadableContrast) {
        EXPECT_EQ(after, before);
    }
}

const QColor kBackgrounds[] = {QColor("white"), QColor("#90ee90"), QColor("#ffc0cb")};

// Whatever the palette, each drop-down's background fills its body, and its text and its
// highlighted entry's read; the palette's own colours stay wherever they read already.
TEST(PaletteOnBackground, TextReadsAndKeepsThePalettesColoursWhereTheyRead) {
    const Case cases[] = {
        {"Fusion's own, white on a mid blue highlight", fusion_palette()},
        {"dark, with light text",
         palette_of(QColor("#ffffff"), QColor("#12608a"), QColor("#f9f9f9"))},
        {"grey text that reads on white only", palette_of(QColor("#6b6b6b"), Qt::black, Qt::white)},
        {"a highlight just dark enough", palette_of(Qt::black, QColor("#767676"), Qt::white)},
        {"a highlight just too light", palette_of(Qt::black, QColor("#777777"), Qt::white)},
        {"black on black", palette_of(Qt::black, Qt::black, Qt::black)},
    };
    for (const Case& c : cases) {
        for (const QColor& background : kBackgrounds) {
            SCOPED_TRACE(std::string(c.what) + " on " + background.name().toStdString());
            const QPalette p = palette_on_background(c.palette, background);
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
                    EXPECT_EQ(p.color(group, role), background) << role;
                for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                    expect_reads(c.palette.color(group, role), p.color(group, role), background);
                const QColor highlight = c.palette.color(group, QPalette::Highlight);
                EXPECT_EQ(p.color(group, QPalette::Highlight), highlight);
                expect_reads(c.palette.color(group, QPalette::HighlightedText),
                             p.color(group, QPalette::HighlightedText), highlight);
            }
        }
    }
}

}  // namespace
