#include "render/qt_conversions/fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>

#include "base/mutex.h"
#include "canvas/font.h"

namespace render {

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

// Texts share a handful of fonts, and building a QFont for every paint would cost more than
// drawing the glyphs. The threads of a large repaint look fonts up at once, so the cache is
// guarded; it keeps the fonts of every resolution asked for, which are few.
struct FontCache {
    base::SharedMutex guard;
    std::map<double, std::map<std::string, QFont, std::less<>>> fonts GUARDED_BY(guard);
};

}  // namespace

const QFont& qt_font(std::string_view text) {
    static FontCache cache;
    const double dpi = font_resolution();
    {
        const base::ReaderLock reading(cache.guard);
        if (const auto at = cache.fonts.find(dpi); at != cache.fonts.end()) {
            if (const auto it = at->second.find(text); it != at->second.end()) return it->second;
        }
    }
    QFont font = make_font(text, dpi);
    const base::WriterLock writing(cache.guard);
    return cache.fonts[dpi].try_emplace(std::string(text), std::move(font)).first->second;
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

}  // namespace render
