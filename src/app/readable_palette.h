#pragma once

#include <QColor>
#include <QPalette>

// The palette of a menu drawn on a background of its own: `menus` with `background` in
// every role that a style fills a menu's body with.
QPalette palette_on_background(const QPalette& menus, const QColor& background);
