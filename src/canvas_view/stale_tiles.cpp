#include "canvas_view/stale_tiles.h"

#include <algorithm>

#include "canvas_view/occlusion.h"
#include "canvas_view/qt_style.h"

namespace canvas_view {
namespace {

int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

void StaleTiles::reset(const QRect& canvas) {
    canvas_ = canvas;
    columns_ = canvas.isEmpty() ? 0 : (canvas.width() + kTile - 1) / kTile;
    rows_ = canvas.isEmpty() ? 0 : (canvas.height() + kTile - 1) / kTile;
    mark_all();
}

void StaleTiles::mark_all() {
    marks_.assign(std::size_t(columns_) * std::size_t(rows_), true);
    count_ = marks_.size();
}

QRect StaleTiles::tiles_of(const QRect& pixels) const {
    const QRect in = pixels & canvas_;
    if (in.isEmpty()) return {};
    return QRect(QPoint(floor_div(in.left() - canvas_.left(), kTile),
                        floor_div(in.top() - canvas_.top(), kTile)),
                 QPoint(floor_div(in.right() - canvas_.left(), kTile),
                        floor_div(in.bottom() - canvas_.top(), kTile)));
}

void StaleTiles::set(int column, int row) {
    if (stale(column, row)) return;
    marks_[at(column, row)] = true;
    ++count_;
}

void StaleTiles::unset(int column, int row) {
    if (!stale(column, row)) return;
    marks_[at(column, row)] = false;
    --count_;
}

void StaleTiles::mark(const QRect& pixels) {
    const QRect t = tiles_of(pixels);
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column)
            set(column, row);
    }
}

void StaleTiles::mark(const canvas::ItemRef& item) {
    const QRect t = tiles_of(device_rect(item.paint_bounds(), canvas_));
    // The tiles of a small item are all within its reach.
    const bool whole = t.width() * t.height() <= 2;
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column) {
            if (stale(column, row)) continue;
            const QRect tile(canvas_.left() + column * kTile, canvas_.top() + row * kTile, kTile,
                             kTile);
            if (whole || reaches(item, tile)) set(column, row);
        }
    }
}

std::vector<QRegion> StaleTiles::take(const QRect& area) {
    if (count_ == 0) return {};
    std::vector<QRect> done;  // in tiles
    const QRect t = tiles_of(area);
    // Runs of stale tiles along each row; a run that continues one of the row above with the
    // same columns makes that one taller.
    std::size_t open_from = 0;
    for (int row = t.top(); row <= t.bottom(); ++row) {
        const std::size_t row_from = done.size();
        for (int column = t.left(); column <= t.right();) {
            if (!stale(column, row)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= t.right() && stale(column, row))
                unset(column++, row);
            const auto above = std::find_if(
                done.begin() + std::ptrdiff_t(open_from), done.begin() + std::ptrdiff_t(row_from),
                [&](const QRect& r) { return r.left() == first && r.right() == column - 1; });
            if (above != done.begin() + std::ptrdiff_t(row_from)) {
                above->setBottom(row);
            } else {
                done.push_back(QRect(QPoint(first, row), QPoint(column - 1, row)));
            }
        }
        // Only the runs that reached this row can grow into the next.
        const auto still_open =
            std::stable_partition(done.begin() + std::ptrdiff_t(open_from), done.end(),
                                  [&](const QRect& r) { return r.bottom() != row; });
        open_from = std::size_t(still_open - done.begin());
    }
    // Rectangles near one another are composed as one region, which looks down the stacking
    // order once for all of them and paints an item that crosses several once. A region
    // whose bounding rectangle holds at most twice its own pixels costs about what its
    // rectangles would cost apart in the search, and less in the painting.
    struct Group {
        QRect bounds;
        std::int64_t tiles = 0;
        QRegion region;
    };
    std::vector<Group> groups;
    auto tiles = [](const QRect& r) { return std::int64_t(r.width()) * r.height(); };
    for (const QRect& r : done) {
        Group g{r, tiles(r), QRegion(r)};
        for (std::size_t i = 0; i < groups.size();) {
            const QRect both = groups[i].bounds | g.bounds;
            if (tiles(both) <= 2 * (groups[i].tiles + g.tiles)) {
                g = {both, groups[i].tiles + g.tiles, groups[i].region + g.region};
                groups.erase(groups.begin() + std::ptrdiff_t(i));
                i = 0;
            } else {
                ++i;
            }
        }
        groups.push_back(std::move(g));
    }
    std::vector<QRegion> regions;
    regions.reserve(groups.size());
    for (const Group& g : groups) {
        QRegion pixels;
        for (const QRect& r : g.region) {
            pixels += QRect(canvas_.left() + r.left() * kTile, canvas_.top() + r.top() * kTile,
                            r.width() * kTile, r.height() * kTile) &
                      canvas_;
        }
        regions.push_back(pixels);
    }
    return regions;
}

}  // namespace canvas_view
