#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

// What the end-to-end tests read from a screenshot of the program's window, whatever display
// server took it: the screen shows labels only as dark shapes, so menu entries are found by
// their places.
namespace screen_reading {

// The menu bar as the program lays it out, left to right, each drop-down's items top to
// bottom.
const std::vector<std::pair<QString, QStringList>>& menu_bar();
// Where the entry of that label stands in the menu bar, counted from the left.
std::size_t menu_index(const QString& entry);

// The colour that most pixels of `area` in `shot` have; 0 for an area outside it.
QRgb commonest(const QImage& shot, const QRect& area);

// The menu bar's entries, left to right, in `shot` of a window whose inner area is `inner`
// on the screen and whose canvas starts at row `canvas_top`. `scale` is how many of the
// screen's pixels each of the window's own covers, where a compositor scales it up.
std::vector<QRect> menu_entries(const QImage& shot, const QRect& inner, int canvas_top,
                                double scale = 1);
// The entries of the drop-down that is open below `under`, top to bottom.
std::vector<QRect> drop_down_entries(const QImage& shot, const QRect& under, double scale = 1);

// Takes screenshots until one satisfies `ready`; false when none does in time.
bool wait_for(const std::function<QImage()>& screenshot,
              const std::function<bool(const QImage&)>& ready,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The screen as it stays once every repaint has landed: screenshots until two agree.
QImage settled(const std::function<QImage()>& screenshot);

// What choosing in the menu needs of a desktop: its screen, a click on it, and where the
// window's menu bar lies.
struct MenuUser {
    std::function<QImage()> screenshot;
    std::function<void(QPoint)> click;
    QRect inner;
    int canvas_top;
    double scale = 1;
};

// Clicks the menu bar's entry of that label and, for a drop-down, its item of that label, as
// a user would; false when the menu does not look as it should.
bool choose(const MenuUser& user, const QString& entry, const QString& item = {});

}  // namespace screen_reading
