#include "app/readable_palette.h"

#include <algorithm>
#include <cmath>

namespace {

// Qt has no measure of how well one colour reads on another, so WCAG 2's definitions are
// written out here: the relative luminance of an sRGB colour, from its linear channels.
double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// Black or white always reach 4.58 on one of them, whatever the background.
QColor readable_on(const QColor& wanted, const QColor& background) {
    if (contrast_ratio(wanted, background) >= kReadableContrast) return wanted;
    const QColor black(Qt::black), white(Qt::white);
    return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // WCAG's 0.05 stands for the light that a screen reflects.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette palette_on_background(const QPalette& menus, const QColor& background) {
    QPalette p = menus;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Fusion fills a menu with Base and frames it from Window; Windows fills it with
        // Button.
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            p.setColor(group, role, background);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, readable_on(menus.color(group, role), background));
        p.setColor(group, QPalette::HighlightedText,
                   readable_on(menus.color(group, QPalette::HighlightedText),
                               menus.color(group, QPalette::Highlight)));
    }
    return p;
}
