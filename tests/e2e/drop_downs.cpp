#include "e2e/drop_downs.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/desktop/screen_reading.h"

namespace drop_downs {
namespace {

using screen_reading::commonest;

const QRgb kCanvas = qRgb(255, 255, 255);
// Fusion's and Windows' frames are at most two pixels wide; a third leaves room for the
// one that a highlighted entry draws around itself.
const int kFrame = 3;

double luminance(QRgb c) {
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

int number(const QString& text, const QString& label) {
    const auto m =
        QRegularExpression(QRegularExpression::escape(label) + R"(:\s*(-?\d+))").match(text);
    if (!m.hasMatch()) throw std::runtime_error(("no " + label + " in: " + text).toStdString());
    return m.captured(1).toInt();
}

// Where xwininfo's account says a window stands on the screen.
QRect placed(const QString& info) {
    return QRect(number(info, "Absolute upper-left X"), number(info, "Absolute upper-left Y"),
                 number(info, "Width"), number(info, "Height"));
}

// The program's window that the X server shows without the window manager's frame: an open
// drop-down. Empty while there is none.
QRect open_popup(const XSession& x, ProgramWindow& w, QString* id = nullptr) {
    const QString pid = QString::number(w.process().processId());
    const QStringList ids =
        x.run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts);
    for (const QString& window : ids) {
        const QString info = x.run("xwininfo", {"-id", window.trimmed()});
        if (!info.contains("Override Redirect State: yes")) continue;
        if (id) *id = window.trimmed();
        return placed(info);
    }
    return {};
}

// How well the text in `area` reads: the most contrast that any of its pixels reaches with
// the colour that most of it has, the background that the text is drawn on. Only rows
// that are mostly that background, or that begin and end with it, count, so that around a
// highlighted entry neither the body beside it nor the line around it passes for text,
// which reach the sides, while text as wide as half the entry does: a font that draws the
// two half blocks of "Epaisseur"'s last entry an em wide each fills half of its drop-down.
double text_contrast(const QImage& shot, const QRect& area) {
    const QRgb background = commonest(shot, area);
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRect row(area.left(), y, area.width(), 1);
        const bool inside =
            shot.pixel(area.left(), y) == background && shot.pixel(area.right(), y) == background;
        if (!inside && commonest(shot, row) != background) continue;
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, contrast(shot.pixel(x, y), background));
    }
    return most;
}

// The least contrast with the canvas along one side of the drop-down: at each point of the
// side, the most that the pixels across its frame reach. `step` goes along the side from
// `from` for `length` pixels, `inward` across it.
double edge(const QImage& shot, QPoint from, QPoint step, QPoint inward, int length) {
    double least = 21;
    for (int i = 0; i < length; ++i) {
        double here = 1;
        for (int k = 0; k < kFrame; ++k)
            here = std::max(here, contrast(shot.pixel(from + i * step + k * inward), kCanvas));
        least = std::min(least, here);
    }
    return least;
}

QImage picture(const QImage& shot, const QRect& popup) {
    return shot.copy(popup.adjusted(-8, -8, 8, 8).intersected(shot.rect()));
}

}  // namespace

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRect window_rect(const XSession& x, const QString& id) {
    return placed(x.run("xwininfo", {"-id", id}));
}

QString describe(const Look& look) {
    const auto n = [](double v) { return QString::number(v, 'f', 2); };
    QStringList entries;
    for (double c : look.entries)
        entries << n(c);
    return QString("text %1, highlighted %2, edge left %3 right %4 bottom %5, body %6, bar %7")
        .arg(entries.join(' '), n(look.highlighted), n(look.left), n(look.right), n(look.bottom),
             QColor(look.body).name(), QColor(look.bar).name());
}

QtTheme::QtTheme(const QString& style, const QString& scheme) {
    QDir(config_.path()).mkpath("qt6ct");
    QFile conf(config_.filePath("qt6ct/qt6ct.conf"));
    if (!conf.open(QIODevice::WriteOnly)) throw std::runtime_error("no qt6ct configuration");
    QString text = "[Appearance]\nstyle=" + style + "\n";
    if (!scheme.isEmpty()) text += "custom_palette=true\ncolor_scheme_path=" + scheme + "\n";
    conf.write(text.toUtf8());
}

QStringList QtTheme::settings() const {
    return {"QT_QPA_PLATFORMTHEME=qt6ct", "XDG_CONFIG_HOME=" + config_.path()};
}

Look read(const XSession& x, ProgramWindow& w, QSize canvas, const QString& entry) {
    const auto screenshot = [&x] { return x.screenshot(); };
    const std::size_t index = screen_reading::menu_index(entry);
    const qsizetype count = screen_reading::menu_bar()[index].second.size();
    const QRect client = w.client();
    const int canvas_top = w.canvas_origin(canvas).y();
    const std::vector<QRect> bar = screen_reading::menu_entries(x.screenshot(), client, canvas_top);
    if (bar.size() != screen_reading::menu_bar().size())
        throw std::runtime_error("the menu bar shows " + std::to_string(bar.size()) + " entries");

    Look look{};
    // Some styles leave the bar's part right of its entries to the window's background.
    look.bar = commonest(x.screenshot(), QRect(QPoint(bar.front().left(), client.top()),
                                               QPoint(bar.back().right(), canvas_top - 1)));
    w.click_screen(bar[index].center());
    QString id;
    if (!screen_reading::wait_for(screenshot, [&](const QImage&) {
            look.popup = open_popup(x, w, &id);
            return !look.popup.isEmpty();
        })) {
        throw std::runtime_error(("no drop-down opens under " + entry).toStdString());
    }
    look.typed_as_menu = x.run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"})
                             .contains("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");

    // The entries share the drop-down's height inside its frame.
    const QRect inner = look.popup.adjusted(kFrame, kFrame, -kFrame, -kFrame);
    const auto slice = [&](qsizetype i) {
        const int top = inner.top() + int(i * inner.height() / count);
        const int next = inner.top() + int((i + 1) * inner.height() / count);
        return QRect(inner.left(), top, inner.width(), next - top);
    };

    const QImage shot = screen_reading::settled(screenshot);
    look.body = commonest(shot, inner);
    for (qsizetype i = 0; i < count; ++i)
        look.entries.push_back(text_contrast(shot, slice(i)));
    const QRect p = look.popup;
    const int down = p.height() - 2 * kFrame, across = p.width() - 2 * kFrame;
    look.left = edge(shot, p.topLeft() + QPoint(0, kFrame), {0, 1}, {1, 0}, down);
    look.right = edge(shot, p.topRight() + QPoint(0, kFrame), {0, 1}, {-1, 0}, down);
    look.bottom = edge(shot, p.bottomLeft() + QPoint(kFrame, 0), {1, 0}, {0, -1}, across);
    look.picture = picture(shot, p);

    // A drop-down whose highlight cannot be told from its body shows no change: after a
    // while it is read as it stands.
    const QRect first = slice(0);
    x.run("xdotool", x.mousemove(first.center()));
    screen_reading::wait_for(
        screenshot, [&](const QImage& s) { return commonest(s, first) != look.body; },
        std::chrono::seconds(2));
    const QImage highlighted = screen_reading::settled(screenshot);
    look.highlighted = text_contrast(highlighted, first);
    look.picture_highlighted = picture(highlighted, p);

    // A click on the canvas far from the drop-down closes it; with no tool chosen it draws
    // nothing.
    w.click_screen(w.canvas_origin(canvas) + QPoint(canvas.width() - 40, 400));
    if (!screen_reading::wait_for(screenshot,
                                  [&](const QImage&) { return open_popup(x, w).isEmpty(); })) {
        throw std::runtime_error(("the drop-down " + entry + " stays open").toStdString());
    }
    return look;
}

}  // namespace drop_downs
