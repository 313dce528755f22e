#include "app/readable_palette.h"

QPalette palette_on_background(const QPalette& menus, const QColor& background) {
    QPalette p = menus;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Fusion fills a menu with Base and frames it from Window; Windows fills it with
        // Button.
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            p.setColor(group, role, background);
    }
    return p;
}
