#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "support/desktop/x_session.h"

// What a user sees of the program's drop-downs on a real X display: where each ends on the
// canvas and how well its text reads, under the style and palette that the desktop gives Qt.
namespace drop_downs {

// WCAG 2's contrast ratio between two colours, from 1 to 21.
double contrast(QRgb a, QRgb b);

// qt6ct's own dark colour scheme, and a high-contrast one of the tests' own.
inline const QString kDarkScheme = "/usr/share/qt6ct/colors/darker.conf";
inline const QString kHighContrastScheme =
    PINTAVO_SOURCE_DIR "/tests/e2e/palettes/high-contrast.conf";

// The style and palette that a desktop without a Qt theme of its own gives Qt programs
// through qt6ct's platform theme, in a configuration folder of its own.
class QtTheme {
  public:
    // `scheme` is a qt6ct colour scheme file; without one, the style's own palette.
    explicit QtTheme(const QString& style, const QString& scheme = {});
    // What the program's environment needs to take them.
    QStringList settings() const;

  private:
    QTemporaryDir config_;
};

// Where the X server shows the window of that id on the screen, without the window
// manager's frame.
QRect window_rect(const XSession& x, const QString& id);

// One drop-down as the screen shows it, open and then with its first entry highlighted.
struct Look {
    QRect popup;         // its window on the screen
    bool typed_as_menu;  // told to the window manager as a drop-down menu
    QRgb body;           // the colour that most of it has
    QRgb bar;            // the colour that most of the menu bar has
    // The contrast of each entry's text with what it is drawn on, top to bottom: the most
    // that any pixel of the entry reaches against the entry's commonest colour.
    std::vector<double> entries;
    double highlighted;  // the same for the first entry under the pointer
    // Along each side that lies on the canvas, the least contrast with the canvas's white
    // that the outermost pixels of the drop-down reach at any point.
    double left, right, bottom;
    QImage picture;  // the drop-down with a margin of canvas around it
    QImage picture_highlighted;
};

// The measures of a look in one line, as "text 21.00 21.00, highlighted 5.69, ...".
QString describe(const Look& look);

// Opens the drop-down of that menu bar entry as a user would, reads it, moves the pointer
// onto its first entry, reads that, and closes it again with Escape.
Look read(const XSession& x, ProgramWindow& w, QSize canvas, const QString& entry);

}  // namespace drop_downs
