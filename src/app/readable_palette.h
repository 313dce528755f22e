#pragma once

#include <QColor>
#include <QPalette>

// WCAG 2's contrast ratio between two colours, from 1 (the same luminance) to 21 (black
// on white).
double contrast_ratio(const QColor& a, const QColor& b);

// The least contrast that WCAG 2 asks of normal text against what it is drawn on (level AA).
inline constexpr double kReadableContrast = 4.5;

// The palette of a menu drawn on a background of its own: `menus` with `background` in
// every role that a style fills a menu's body with, and each colour that text is drawn in
// kept where it reads on what lies under it, else black or white, whichever reads better.
QPalette palette_on_background(const QPalette& menus, const QColor& background);
