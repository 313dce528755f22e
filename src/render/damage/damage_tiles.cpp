#include "render/damage/damage_tiles.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <sstream>

#include "render/occlusion/occlusion_map.h"
#include "render/pixels/bit_rows.h"
#include "render/pool/strip_pool.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/scan/runs.h"

namespace render {
namespace {

int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Below this many items, marking them on this thread takes less than handing them to the
// strip pool, whose wake-up costs as much as the runs of some dozens of strokes.
constexpr std::size_t kManyToMark = 64;
// Strips a thread, so that the strips that the most strokes cross do not hold up the others,
// each of at least a few rows, as each strip sets up again every stroke that crosses it.
constexpr int kMarkStripsPerThread = 2;
constexpr int kMinMarkRows = 4;

// The bits of one tile's row in a word of the mask.
constexpr std::uint64_t kTileRow = (std::uint64_t{1} << DamageTiles::kTile) - 1;

}  // namespace

void DamageTiles::reset(const QRect& canvas, double scale) {
    canvas_ = canvas;
    scale_ = scale;
    columns_ = canvas.isEmpty() ? 0 : (canvas.width() + kTile - 1) / kTile;
    rows_ = canvas.isEmpty() ? 0 : (canvas.height() + kTile - 1) / kTile;
    damage_ = PixelMask(canvas);
    marks_.assign(std::size_t(columns_) * std::size_t(rows_), 0);
    count_ = 0;
    mark_all();
}

void DamageTiles::mark_all() {
    mark(canvas_);
}

QRect DamageTiles::tiles_of(const QRect& pixels) const {
    const QRect in = pixels & canvas_;
    if (in.isEmpty()) return {};
    return QRect(QPoint(floor_div(in.left() - canvas_.left(), kTile),
                        floor_div(in.top() - canvas_.top(), kTile)),
                 QPoint(floor_div(in.right() - canvas_.left(), kTile),
                        floor_div(in.bottom() - canvas_.top(), kTile)));
}

void DamageTiles::set(int column, int row) {
    if (marked(column, row)) return;
    marks_[at(column, row)] = 1;
    ++count_;
}

void DamageTiles::unset(int column, int row) {
    if (!marked(column, row)) return;
    marks_[at(column, row)] = 0;
    --count_;
}

void DamageTiles::set_tiles(const QRect& pixels) {
    const QRect t = tiles_of(pixels);
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column)
            set(column, row);
    }
}

void DamageTiles::mark(const QRect& pixels) {
    damage_.add(pixels);
    set_tiles(pixels);
}

void DamageTiles::mark(const canvas::ItemRef& item) {
    count_ += mark_runs(item, canvas_);
}

// Tiles are marked through an atomic exchange, as two strips of a group's marks may meet in
// one tile; the load first leaves a marked tile, the common case, without a write.
std::size_t DamageTiles::mark_runs(const canvas::ItemRef& item, const QRect& clip) {
    std::size_t added = 0;
    scan::each_touched_run(item, clip, scale_, [&](int row, int x0, int x1) {
        damage_.add(row, x0, x1);
        const int tile_row = (row - canvas_.top()) / kTile;
        for (int column = (x0 - canvas_.left()) / kTile;
             column <= (x1 - 1 - canvas_.left()) / kTile; ++column) {
            std::atomic_ref<std::uint8_t> tile(marks_[at(column, tile_row)]);
            if (tile.load(std::memory_order_relaxed) == 0)
                added += tile.exchange(1, std::memory_order_relaxed) == 0;
        }
    });
    return added;
}

// A strip marks the mask's rows of its own alone, so no two strips write the same word. The
// strokes of a raised group all cross the pointer's tile row, so strips are cut finer than a
// tile row to share them out; each counts the tiles that it found unmarked, summed once all
// are done.
void DamageTiles::mark(std::span<const canvas::ItemRef> items) {
    StripPool& pool = StripPool::shared();
    if (items.size() < kManyToMark || pool.width() < 2 || rows_ == 0) {
        for (const canvas::ItemRef& item : items)
            mark(item);
        return;
    }
    std::vector<QRect> reach(items.size());
    QRect all;
    for (std::size_t i = 0; i < items.size(); ++i) {
        reach[i] = device_rect(items[i].paint_bounds(), canvas_, scale_);
        all |= reach[i];
    }
    if (all.isEmpty()) return;
    const int strips =
        std::clamp(all.height() / kMinMarkRows, 1, pool.width() * kMarkStripsPerThread);
    std::vector<std::size_t> added(std::size_t(strips), 0);
    pool.run(strips, [&](int b) {
        const int from = all.top() + all.height() * b / strips;
        const int to = all.top() + all.height() * (b + 1) / strips;
        const QRect clip(all.left(), from, all.width(), to - from);
        std::size_t& count = added[std::size_t(b)];
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (reach[i].intersects(clip)) count += mark_runs(items[i], clip);
        }
    });
    count_ += std::accumulate(added.begin(), added.end(), std::size_t{0});
}

bool DamageTiles::any_in(const QRect& area) const {
    if (count_ == 0) return false;
    const QRect t = tiles_of(area);
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column) {
            if (marked(column, row)) return true;
        }
    }
    return false;
}

QRegion DamageTiles::first_tiles(std::size_t count) const {
    QRegion tiles;
    for (std::size_t i = 0; i < marks_.size() && count > 0; ++i) {
        if (marks_[i] == 0) continue;
        const int column = int(i % std::size_t(columns_)), row = int(i / std::size_t(columns_));
        tiles += QRect(canvas_.left() + column * kTile, canvas_.top() + row * kTile, kTile, kTile) &
                 canvas_;
        --count;
    }
    return tiles;
}

template <class Pick, class Taken>
void DamageTiles::take_pixels(const QRect& area, Pick&& pick, Taken&& taken) {
    const QRect t = tiles_of(area);
    if (count_ == 0 || t.isEmpty()) return;
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column) {
            if (!marked(column, row)) continue;
            const int x = canvas_.left() + column * kTile;
            const int y0 = canvas_.top() + row * kTile;
            const int y1 = std::min(y0 + kTile, canvas_.bottom() + 1);
            bool left = false, any = false;
            for (int y = y0; y < y1; ++y) {
                const std::uint64_t damaged = damage_.bits(y, x) & kTileRow;
                if (damaged == 0) continue;
                const std::uint64_t got = pick(y, x, damaged) & damaged;
                if (got != 0) {
                    damage_.remove_bits(y, x, got);
                    any = true;
                }
                left = left || damaged != got;
            }
            if (!left) unset(column, row);
            if (any) taken(column, row);
        }
    }
}

std::vector<QRegion> DamageTiles::take(const OcclusionMap& over, PixelMask& need) {
    const QRect area = over.bounds() & canvas_;
    need = PixelMask(area);
    const QRect t = tiles_of(area);
    if (count_ == 0 || t.isEmpty()) return {};
    std::vector<bool> chosen(std::size_t(t.width()) * std::size_t(t.height()), false);
    auto at_tile = [&](int column, int row) {
        return std::size_t(row - t.top()) * std::size_t(t.width()) + std::size_t(column - t.left());
    };
    take_pixels(
        area,
        [&](int y, int x, std::uint64_t damaged) {
            const std::uint64_t shown = damaged & ~over.occluded_bits(y, x);
            need.add_bits(y, x, shown);
            return shown;
        },
        [&](int column, int row) { chosen[at_tile(column, row)] = true; });
    return regions(t, [&](int column, int row) { return bool(chosen[at_tile(column, row)]); });
}

void DamageTiles::forget(const OcclusionMap& over) {
    const QRect area = over.bounds() & canvas_;
    take_pixels(
        area,
        [&](int y, int x, std::uint64_t damaged) -> std::uint64_t {
            // The map counts what lies outside its bounds as occluded, which says
            // nothing of what was drawn there.
            if (y < area.top() || y > area.bottom()) return 0;
            const std::uint64_t inside = bit_rows::between(
                std::clamp(area.left() - x, 0, kTile), std::clamp(area.right() + 1 - x, 0, kTile));
            return damaged & inside & over.occluded_bits(y, x);
        },
        [](int, int) {});
}

std::vector<QRegion> DamageTiles::take(const QRect& area) {
    const QRect t = tiles_of(area);
    if (count_ == 0 || t.isEmpty()) return {};
    std::vector<QRegion> out = regions(t, [&](int column, int row) { return marked(column, row); });
    for (int row = t.top(); row <= t.bottom(); ++row) {
        for (int column = t.left(); column <= t.right(); ++column) {
            if (!marked(column, row)) continue;
            const QRect tile(canvas_.left() + column * kTile, canvas_.top() + row * kTile, kTile,
                             kTile);
            const QRect in = tile & canvas_;
            for (int y = in.top(); y <= in.bottom(); ++y)
                damage_.remove(y, in.left(), in.right() + 1);
            unset(column, row);
        }
    }
    return out;
}

template <class Chosen>
std::vector<QRegion> DamageTiles::regions(const QRect& t, Chosen&& chosen) const {
    std::vector<QRect> done;  // in tiles
    // Runs of chosen tiles along each row; a run that continues one of the row above with
    // the same columns makes that one taller.
    std::size_t open_from = 0;
    for (int row = t.top(); row <= t.bottom(); ++row) {
        const std::size_t row_from = done.size();
        for (int column = t.left(); column <= t.right();) {
            if (!chosen(column, row)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column <= t.right() && chosen(column, row))
                ++column;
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
    std::vector<QRegion> out;
    out.reserve(groups.size());
    for (const Group& g : groups) {
        QRegion pixels;
        for (const QRect& r : g.region) {
            pixels += QRect(canvas_.left() + r.left() * kTile, canvas_.top() + r.top() * kTile,
                            r.width() * kTile, r.height() * kTile) &
                      canvas_;
        }
        out.push_back(pixels);
    }
    return out;
}

// A mark with no damage under it costs a wasted look; damage with no mark under it would
// never be composed, which is what the tests must catch. A word of the mask holds a row of
// four tiles, so the rows of a row of tiles are gathered word by word.
std::string DamageTiles::invariant_violations() const {
    constexpr int kPerWord = 64 / kTile;
    std::size_t marked_tiles = 0;
    std::vector<std::uint64_t> rows_of_tiles;
    for (int row = 0; row < rows_; ++row) {
        rows_of_tiles.assign(std::size_t((columns_ + kPerWord - 1) / kPerWord), 0);
        // The mask spans the canvas, so its words fall on the tiles' columns.
        const int y0 = canvas_.top() + row * kTile;
        for (int y = y0; y < std::min(y0 + kTile, canvas_.bottom() + 1); ++y) {
            const std::span<const std::uint64_t> words = damage_.row_words(y);
            for (std::size_t w = 0; w < rows_of_tiles.size(); ++w)
                rows_of_tiles[w] |= words[w];
        }
        for (int column = 0; column < columns_; ++column) {
            const std::uint64_t word = rows_of_tiles[std::size_t(column / kPerWord)];
            const bool damaged = (word >> (column % kPerWord * kTile) & kTileRow) != 0;
            const bool is_marked = marked(column, row);
            marked_tiles += is_marked;
            if (damaged != is_marked) {
                std::ostringstream out;
                out << "tile " << column << "," << row << (is_marked ? " is" : " is not")
                    << " marked and " << (damaged ? "holds" : "holds no") << " damaged pixels";
                return out.str();
            }
        }
    }
    if (marked_tiles != count_) {
        return "the tiles count " + std::to_string(count_) + " marks of " +
               std::to_string(marked_tiles);
    }
    return {};
}

}  // namespace render
