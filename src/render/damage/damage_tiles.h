#pragma once

#include <QRect>
#include <QRegion>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "canvas/surface.h"
#include "render/pixels/pixel_mask.h"

namespace render {

class OcclusionMap;

// Where the base image, of what lies below the overlay, no longer shows the surface: its
// damage, pixel by pixel, gathered in square tiles over the device pixels of the screen that
// shows the canvas, `scale` of them across each of the canvas's (see pixel_grid.h).
//
// An item that leaves the base, raised or moved, uncovers the pixels that its paint
// touched: for a long diagonal stroke a thin band across a box a hundred times its area,
// for a hollow shape a ring. Only those pixels are damaged. A damaged pixel need not be
// composed again while what a paint draws over the base occludes it, as the raised item
// itself does where it still stands: it is composed once something uncovers it. Tiles
// group the damaged pixels into rectangles that are composed at once.
//
// What holds after every call: a tile is marked if and only if it holds damaged pixels
// (see invariant_violations()), and every region that take() gives is a set of whole tiles, no two
// of them overlapping.
class DamageTiles {
  public:
    // A tile of this side holds a three-pixel stroke on a fifth to a third of its pixels,
    // and is large enough that the tiles of a stroke come out as few rectangles. Sixteen
    // divides the 64 pixels of a word of the mask.
    static constexpr int kTile = 16;

    // Makes the grid cover the canvas's device pixels, every pixel damaged.
    void reset(const QRect& canvas, double scale = 1);
    void mark_all();
    void mark(const QRect& pixels);
    // Marks the pixels that the item's paint can change.
    void mark(const canvas::ItemRef& item);
    // The same for many items, such as a group that a press raises, in strips of a few device
    // rows each, finer than a tile row, on the strip pool. What the items hold must stay as it
    // is until it returns.
    void mark(std::span<const canvas::ItemRef> items);
    bool empty() const { return count_ == 0; }
    // The first `count` tiles that hold damaged pixels, row by row from the top, as a region:
    // a piece of the damage to compose at once when nothing shows it yet.
    QRegion first_tiles(std::size_t count) const;
    // Whether damaged pixels may lie in the area.
    bool any_in(const QRect& area) const;

    // The damaged pixels in the bounds of `over` that it leaves unoccluded, that is those
    // that a paint of its region shows: they go into `need`, made anew over those bounds, and
    // are no longer damaged. The tiles that hold them come back as regions of rectangles that
    // do not overlap, each to be composed at once.
    std::vector<QRegion> take(const OcclusionMap& over, PixelMask& need);
    // The damaged pixels in the bounds of `over` that it counts as occluded are damaged no
    // more: what was drawn over them there hides whatever lay below.
    void forget(const OcclusionMap& over);
    // The tiles of the area that hold damaged pixels, whole, as regions as above. They are no
    // longer damaged afterwards.
    std::vector<QRegion> take(const QRect& area);

    // Whether a device pixel of the canvas is damaged.
    bool damaged(int x, int y) const { return damage_.contains(x, y); }
    // What is wrong with the tiles' bookkeeping, for tests; empty when all holds.
    std::string invariant_violations() const;

  private:
    // The tiles that the pixels meet, as columns and rows; empty when none.
    QRect tiles_of(const QRect& pixels) const;
    std::size_t at(int column, int row) const {
        return std::size_t(row) * std::size_t(columns_) + std::size_t(column);
    }
    bool marked(int column, int row) const { return marks_[at(column, row)] != 0; }
    void set(int column, int row);
    void unset(int column, int row);
    void set_tiles(const QRect& pixels);
    // Marks the pixels of the rows of `clip` that the item's paint can change, and gives the
    // number of tiles it found unmarked.
    std::size_t mark_runs(const canvas::ItemRef& item, const QRect& clip);
    // Takes out of the damaged pixels of the marked tiles that meet the area those that
    // pick(row, x, damaged) gives for each row of a tile, bit i for pixel x + i; a tile left
    // with none is unmarked, and taken(column, row) hears of each tile that gave some.
    template <class Pick, class Taken>
    void take_pixels(const QRect& area, Pick&& pick, Taken&& taken);
    // Regions of the tiles for which chosen(column, row) holds, within the tiles t.
    template <class Chosen>
    std::vector<QRegion> regions(const QRect& t, Chosen&& chosen) const;

    QRect canvas_;
    double scale_ = 1;
    int columns_ = 0, rows_ = 0;
    PixelMask damage_;
    // Tiles that hold damaged pixels; a tile whose pixels are all composed is unmarked. A
    // byte a tile, as there are a few thousand at most, and a byte reads without the
    // shifts and masks of a packed bit.
    std::vector<std::uint8_t> marks_;
    std::size_t count_ = 0;
};

}  // namespace render
