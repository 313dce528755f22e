#include "canvas_view/qt_style.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "canvas/font.h"

namespace canvas_view {

const QFont& qt_font(std::string_view text) {
    // Texts share a handful of fonts, and building a QFont for every paint would cost more
    // than drawing the glyphs.
    static std::map<std::string, QFont, std::less<>> cache;
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    const canvas::Font f = canvas::parse_font(text);
    QFont font;
    if (!f.family.empty()) font.setFamily(QString::fromStdString(f.family));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    if (f.points > 0) {
        font.setPixelSize(std::max(1, int(std::lround(f.points * dpi / 72.0))));
    } else if (f.points < 0) {
        font.setPixelSize(-f.points);  // a negative size counts pixels
    }
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.overstrike);
    return cache.emplace(std::string(text), font).first->second;
}

canvas::TextExtents measure_text(std::string_view text, std::string_view font) {
    const QFontMetricsF fm(qt_font(font));
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    canvas::TextExtents e;
    e.width = fm.horizontalAdvance(s);
    e.height = fm.height();
    // The ink box relative to the centre: the text is laid out in a box centred on the
    // point, with its baseline one ascent below the box's top. Glyph rasterisation can
    // reach a little past the ink box, hence the margin.
    const QRectF ink = fm.boundingRect(s);
    const double left = -e.width / 2, baseline = -e.height / 2 + fm.ascent();
    e.ink = {left + ink.left() - 2, baseline + ink.top() - 2, left + ink.right() + 2,
             baseline + ink.bottom() + 2};
    return e;
}

QRect device_rect(const canvas::Box& b, const QRect& limit) {
    if (b.empty()) return {};
    const double x0 = std::floor(b.x0 + kPixelCentre) - 1, y0 = std::floor(b.y0 + kPixelCentre) - 1;
    const double x1 = std::ceil(b.x1 + kPixelCentre) + 1, y1 = std::ceil(b.y1 + kPixelCentre) + 1;
    const double lx0 = limit.left(), ly0 = limit.top();
    const double lx1 = double(limit.right()) + 1, ly1 = double(limit.bottom()) + 1;
    const double cx0 = std::max(x0, lx0), cy0 = std::max(y0, ly0);
    const double cx1 = std::min(x1, lx1), cy1 = std::min(y1, ly1);
    if (cx0 >= cx1 || cy0 >= cy1) return {};
    return QRect(int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0));
}

canvas::Box canvas_box(const QRect& r) {
    return {r.left() - kPixelCentre, r.top() - kPixelCentre, r.right() + kPixelCentre,
            r.bottom() + kPixelCentre};
}

}  // namespace canvas_view
