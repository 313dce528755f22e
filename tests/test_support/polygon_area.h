#pragma once

#include <QPolygonF>
#include <cmath>

// The area of a simple polygon, its corners going round either way.
inline double polygon_area(const QPolygonF& p) {
    double twice = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}
