#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

// How two pictures of the same scene differ, for the tests that compare what a window shows
// or a file holds with what it should: in how many pixels, by how much in the worst colour
// channel, the first of them row by row, and the box around them all.
struct ImageDifference {
    bool sizes_differ = false;
    int pixels = 0;
    int worst = 0;
    QPoint first{-1, -1};
    QRect where;

    // What a failure message says; empty when the pictures agree.
    std::string text() const {
        if (sizes_differ) return "the sizes differ";
        if (pixels == 0) return {};
        return std::to_string(pixels) + " pixels differ, by up to " + std::to_string(worst) +
               ", the first at " + std::to_string(first.x()) + "," + std::to_string(first.y()) +
               ", within " + std::to_string(where.x()) + "," + std::to_string(where.y()) + " " +
               std::to_string(where.width()) + "x" + std::to_string(where.height());
    }
};

inline std::ostream& operator<<(std::ostream& out, const ImageDifference& d) {
    return out << d.text();
}

// How far a repaint may stray from a paint of every item, in levels of a colour channel:
// below strokes that together all but hide a pixel, what could still change it by a level
// at most is culled.
inline constexpr int kCulledLevels = 1;

// The pixels whose colour channels differ by more than `tolerance`; a tolerance of zero
// counts every pixel that differs at all.
inline ImageDifference image_difference(const QImage& a, const QImage& b, int tolerance = 0) {
    ImageDifference d;
    if (a == b) return d;
    if (a.size() != b.size()) {
        d.sizes_differ = true;
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            const int channel =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (channel <= tolerance) continue;
            if (d.pixels++ == 0) d.first = {x, y};
            d.worst = std::max(d.worst, channel);
            d.where = d.where.united(QRect(x, y, 1, 1));
        }
    }
    return d;
}
