#include "support/desktop/screen_reading.h"

#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace screen_reading {
namespace {

using Clock = std::chrono::steady_clock;

bool dark(QRgb c) {
    return qGray(c) < 110;
}

// Runs of indices where `hit` holds, merging runs closer than `gap`.
std::vector<std::pair<int, int>> runs(int from, int to, int gap,
                                      const std::function<bool(int)>& hit) {
    // Both ends of a run are inclusive. With a gap of 6, hits at columns 10 and 16 join into one
    // run, while hits at 10 and 17 start two.
    std::vector<std::pair<int, int>> out;
    for (int i = from; i < to; ++i) {
        if (!hit(i)) continue;
        if (!out.empty() && i - out.back().second <= gap) {
            out.back().second = i;
        } else {
            out.push_back({i, i});
        }
    }
    return out;
}

}  // namespace

QRgb commonest(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> count;
    const QRect a = area.intersected(shot.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.left(); x <= a.right(); ++x)
            ++count[shot.pixel(x, y)];
    }
    if (count.empty()) return 0;
    return std::max_element(count.begin(), count.end(),
                            [](const auto& l, const auto& r) { return l.second < r.second; })
        ->first;
}

const std::vector<std::pair<QString, QStringList>>& menu_bar() {
    static const std::vector<std::pair<QString, QStringList>> bar = {
        {"Enregistrer", {}},
        {"Couleurs", {}},
        {"figures", {"Rectangle", "elipse", "ligne", "trait"}},
        {"Epaisseur",
         {QString::fromUtf8("\u2581\u2581"), QString::fromUtf8("\u2582\u2582"),
          QString::fromUtf8("\u2583\u2583"), QString::fromUtf8("\u2584\u2584")}},
        {"Transparent", {}},
        {"Effacer", {}},
        {"Aide", {"Aide"}},
    };
    return bar;
}

std::size_t menu_index(const QString& entry) {
    const auto& bar = menu_bar();
    for (std::size_t i = 0; i < bar.size(); ++i) {
        if (bar[i].first == entry) return i;
    }
    throw std::runtime_error(("no menu entry " + entry).toStdString());
}

std::vector<QRect> menu_entries(const QImage& shot, const QRect& inner, int canvas_top,
                                double scale) {
    const QRect c = inner.intersected(shot.rect());
    const int top = c.y(), bottom = std::min(canvas_top, shot.height());
    // Labels are columns of text in the menu bar, dark on a light bar or light on a dark
    // one, as the desktop's palette has it: more than half the grey scale away from what
    // most of their column shows. A thin letter such as an "l" may not get there: where its
    // stem falls across two columns, as the fonts' usual slight hinting leaves it, each takes
    // some of its ink, and the letter leaves a gap of its own width and spacing, 7 pixels
    // at Qt's 9 points. The margins of the entries leave 13 or more between their labels,
    // so a gap wider than 10 separates two entries. Rows of one colour above and below hold
    // no label; some styles leave a row of the window's background between the bar and the
    // canvas.
    const auto uniform = [&](int y) {
        for (int x = c.x() + 1; x < c.x() + c.width(); ++x) {
            if (shot.pixel(x, y) != shot.pixel(c.x(), y)) return false;
        }
        return true;
    };
    int first = top, last = bottom - 1;
    while (first <= last && uniform(first))
        ++first;
    while (last >= first && uniform(last))
        --last;
    const auto cols = runs(c.x(), c.x() + c.width(), int(10 * scale), [&](int x) {
        const int bar = qGray(commonest(shot, QRect(x, first, 1, last - first + 1)));
        for (int y = first; y <= last; ++y) {
            if (std::abs(qGray(shot.pixel(x, y)) - bar) > 128) return true;
        }
        return false;
    });
    std::vector<QRect> out;
    for (const auto& [x0, x1] : cols)
        out.push_back(QRect(QPoint(x0, top), QPoint(x1, bottom - 1)));
    return out;
}

std::vector<QRect> drop_down_entries(const QImage& shot, const QRect& under, double scale) {
    const int left = under.left(), right = std::min(shot.width(), under.left() + int(160 * scale));
    const int top = under.bottom() + 1, bottom = std::min(shot.height(), top + int(200 * scale));
    const auto rows = runs(top, bottom, int(3 * scale), [&](int y) {
        for (int x = left; x < right; ++x) {
            if (dark(shot.pixel(x, y))) return true;
        }
        return false;
    });
    std::vector<QRect> out;
    for (const auto& [y0, y1] : rows)
        out.push_back(QRect(QPoint(left, y0), QPoint(right, y1)));
    return out;
}

bool wait_for(const std::function<QImage()>& screenshot,
              const std::function<bool(const QImage&)>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // At least one screenshot is tested, even with a timeout of zero.
    do {
        if (ready(screenshot())) return true;
        QThread::msleep(100);
    } while (Clock::now() < deadline);
    return false;
}

QImage settled(const std::function<QImage()>& screenshot) {
    QImage before = screenshot();
    // Each screenshot is compared with the one just before it, and there is no time limit: a
    // screen that keeps changing keeps this waiting.
    for (QImage again = screenshot(); again != before; again = screenshot())
        before = again;
    return before;
}

bool choose(const MenuUser& user, const QString& entry, const QString& item) {
    const std::size_t e = menu_index(entry);
    const std::vector<QRect> bar =
        menu_entries(user.screenshot(), user.inner, user.canvas_top, user.scale);
    if (bar.size() != menu_bar().size()) return false;
    user.click(bar[e].center());
    if (item.isEmpty()) return true;
    const qsizetype i = menu_bar()[e].second.indexOf(item);
    if (i < 0) throw std::runtime_error(("no item " + item + " in " + entry).toStdString());
    std::vector<QRect> items;
    if (!wait_for(user.screenshot, [&](const QImage& shot) {
            items = drop_down_entries(shot, bar[e], user.scale);
            return items.size() > std::size_t(i);
        })) {
        return false;
    }
    user.click(items[std::size_t(i)].center());
    return true;
}

}  // namespace screen_reading
