#include "canvas_view/occlusion.h"

#include <algorithm>
#include <cmath>

#include "canvas_view/qt_style.h"

namespace canvas_view {
namespace {

constexpr int kTile = 8;

// Which tiles of a region are wholly painted over already, tile by tile from the region's
// top-left corner. Pixels outside the region count as covered, as nothing is drawn there.
class Tiles {
  public:
    explicit Tiles(const QRect& region)
        : region_(region),
          columns_((region.width() + kTile - 1) / kTile),
          rows_((region.height() + kTile - 1) / kTile),
          covered_(std::size_t(columns_) * std::size_t(rows_), false) {}

    // Whether every tile that the rectangle meets is covered.
    bool covered(const QRect& r) const {
        return for_tiles(r, [&](std::size_t at, const QRect&) { return bool(covered_[at]); });
    }

    // Covers the tiles whose part in the region lies wholly inside `solid` and for which
    // `inside(tile_pixels)` holds.
    template <class Inside>
    void cover(const QRect& solid, Inside&& inside) {
        for_tiles(solid, [&](std::size_t at, const QRect& tile) {
            if (!covered_[at] && solid.contains(tile) && inside(tile)) covered_[at] = true;
            return true;
        });
    }

  private:
    // Calls visit(index, tile_pixels) for the tiles that the rectangle meets, row by row,
    // until it returns false; says whether it never did.
    template <class Visit>
    bool for_tiles(const QRect& r, Visit&& visit) const {
        const QRect in = r & region_;
        if (in.isEmpty()) return true;
        const int c0 = (in.left() - region_.left()) / kTile,
                  c1 = (in.right() - region_.left()) / kTile;
        const int r0 = (in.top() - region_.top()) / kTile,
                  r1 = (in.bottom() - region_.top()) / kTile;
        for (int row = r0; row <= r1; ++row) {
            for (int col = c0; col <= c1; ++col) {
                const QRect tile =
                    QRect(region_.left() + col * kTile, region_.top() + row * kTile, kTile, kTile) &
                    region_;
                if (!visit(std::size_t(row) * std::size_t(columns_) + std::size_t(col), tile))
                    return false;
            }
        }
        return true;
    }

    QRect region_;
    int columns_, rows_;
    std::vector<bool> covered_;
};

// The whole pixels inside a box of the canvas, less a pixel on every side.
QRect whole_pixels_inside(double x0, double y0, double x1, double y1) {
    const double l = std::ceil(x0 + kPixelCentre) + 1, t = std::ceil(y0 + kPixelCentre) + 1;
    const double r = std::floor(x1 + kPixelCentre) - 1, b = std::floor(y1 + kPixelCentre) - 1;
    const double limit = 1 << 28;
    if (l >= r || t >= b) return {};
    return QRect(QPoint(int(std::max(l, -limit)), int(std::max(t, -limit))),
                 QPoint(int(std::min(r, limit)) - 1, int(std::min(b, limit)) - 1));
}

// The solid part of a filled shape: the box out to the outline's outer edge when an
// outline is drawn over the fill, else the fill's own box.
bool solid_box(const canvas::ItemRef& item, double& x0, double& y0, double& x1, double& y1) {
    if ((item.kind != canvas::Kind::rectangle && item.kind != canvas::Kind::ellipse) ||
        item.fill == canvas::kNoColour) {
        return false;
    }
    const double h = item.outline != canvas::kNoColour && item.width >= 1 ? item.width / 2.0 : 0;
    x0 = item.points[0].x - h;
    y0 = item.points[0].y - h;
    x1 = item.points[1].x + h;
    y1 = item.points[1].y + h;
    return true;
}

}  // namespace

// A long stroke's box meets many regions that the stroke itself passes far from. A text's
// ink reaches beyond its drawn area, so a text is taken to reach all of its box.
bool reaches(const canvas::ItemRef& item, const QRect& region) {
    return item.kind == canvas::Kind::text ||
           canvas::overlaps(item.shape(), canvas_box(region).widened(kPaintSlack));
}

QRect solid_pixels(const canvas::ItemRef& item) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!solid_box(item, x0, y0, x1, y1)) return {};
    return whole_pixels_inside(x0, y0, x1, y1);
}

std::vector<std::size_t> unhidden_positions(
    std::size_t n, const std::function<canvas::ItemRef(std::size_t)>& item_at,
    const QRect& region) {
    Tiles tiles(region);
    std::vector<std::size_t> kept;
    for (std::size_t i = n; i-- > 0;) {
        const canvas::ItemRef item = item_at(i);
        const QRect touched = device_rect(item.paint_bounds(), region);
        if (touched.isEmpty() || !reaches(item, region) || tiles.covered(touched)) continue;
        kept.push_back(i);
        const QRect solid = solid_pixels(item);
        if (solid.isEmpty()) continue;
        if (item.kind == canvas::Kind::rectangle) {
            tiles.cover(solid, [](const QRect&) { return true; });
            continue;
        }
        // A tile lies inside the ellipse, pulled in by a pixel, when its four corners do.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        solid_box(item, x0, y0, x1, y1);
        const double cx = (x0 + x1) / 2 + kPixelCentre, cy = (y0 + y1) / 2 + kPixelCentre;
        const double a = (x1 - x0) / 2 - 1, b = (y1 - y0) / 2 - 1;
        if (a <= 0 || b <= 0) continue;
        tiles.cover(solid, [&](const QRect& t) {
            for (const double x : {double(t.left()), double(t.right()) + 1}) {
                for (const double y : {double(t.top()), double(t.bottom()) + 1}) {
                    const double u = (x - cx) / a, v = (y - cy) / b;
                    if (u * u + v * v > 1) return false;
                }
            }
            return true;
        });
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

std::vector<canvas::ItemRef> unhidden(std::vector<canvas::ItemRef> items, const QRect& region) {
    const std::vector<std::size_t> kept = unhidden_positions(
        items.size(), [&](std::size_t i) { return items[i]; }, region);
    for (std::size_t k = 0; k < kept.size(); ++k)
        items[k] = items[kept[k]];
    items.resize(kept.size());
    return items;
}

}  // namespace canvas_view
