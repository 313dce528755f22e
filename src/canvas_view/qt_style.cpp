#include "canvas_view/qt_style.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "canvas/font.h"

namespace canvas_view {

namespace {

// The screen may only be asked on the GUI thread; threads that paint take the resolution
// it gave last.
std::atomic<double> last_dpi{0};

}  // namespace

double font_resolution() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        last_dpi = screen ? screen->logicalDotsPerInch() : kDefaultDpi;
    }
    const double dpi = last_dpi;
    return dpi > 0 ? dpi : kDefaultDpi;
}

namespace {

QFont make_font(std::string_view text, double dpi) {
    const canvas::Font f = canvas::parse_font(text);
    QFont font;
    if (!f.family.empty()) font.setFamily(QString::fromStdString(f.family));
    if (f.points > 0) {
        font.setPixelSize(std::max(1, int(std::lround(f.points * dpi / kPointsPerInch))));
    } else if (f.points < 0) {
        font.setPixelSize(-f.points);  // a negative size counts pixels
    }
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.overstrike);
    return font;
}

}  // namespace

// Texts share a handful of fonts, and building a QFont for every paint would cost more than
// drawing the glyphs. The threads of a large repaint look fonts up at once, so the cache is
// guarded; it keeps the fonts of every resolution asked for, which are few.
const QFont& qt_font(std::string_view text) {
    static std::shared_mutex guard;
    static std::map<double, std::map<std::string, QFont, std::less<>>> cache;
    const double dpi = font_resolution();
    {
        const std::shared_lock reading(guard);
        if (const auto at = cache.find(dpi); at != cache.end()) {
            if (const auto it = at->second.find(text); it != at->second.end()) return it->second;
        }
    }
    QFont font = make_font(text, dpi);
    const std::unique_lock writing(guard);
    return cache[dpi].try_emplace(std::string(text), std::move(font)).first->second;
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
