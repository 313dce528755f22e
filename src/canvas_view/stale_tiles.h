#pragma once

#include <QRect>
#include <QRegion>
#include <cstddef>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/pixel_mask.h"

namespace canvas_view {

class CoverMap;

// Where the image of what lies below the top items no longer shows the surface, pixel by
// pixel, gathered in square tiles over the canvas's pixels.
//
// An item that leaves the image, raised or moved, uncovers the pixels that its paint
// reached: for a long diagonal stroke a thin band across a box a hundred times its area,
// for a hollow shape a ring. Only those pixels go stale. A stale pixel need not be composed
// again while what a paint draws over the image hides it wholly, as the raised item itself
// does where it still stands: it is composed once something uncovers it. Tiles group the
// stale pixels into rectangles that are composed at once.
class StaleTiles {
  public:
    // A tile of this side holds a three-pixel stroke on a fifth to a third of its pixels,
    // and is large enough that the tiles of a stroke come out as few rectangles. Sixteen
    // divides the 64 pixels of a word of the mask.
    static constexpr int kTile = 16;

    // Makes the grid cover the canvas's pixels, every pixel stale.
    void reset(const QRect& canvas);
    void mark_all();
    void mark(const QRect& pixels);
    // Marks the pixels that the item's paint can change.
    void mark(const canvas::ItemRef& item);
    bool empty() const { return count_ == 0; }
    // Whether stale pixels may lie in the area.
    bool any_in(const QRect& area) const;

    // The stale pixels in the bounds of `over` that it leaves open, that is those that a
    // paint of its region shows: they go into `need`, made anew over those bounds, and are
    // no longer stale. The tiles that hold them come back as regions of rectangles that do
    // not overlap, each to be composed at once.
    std::vector<QRegion> take(const CoverMap& over, PixelMask& need);
    // The stale pixels in the bounds of `over` that it counts as painted over are stale no
    // more: what was drawn over them there hides whatever lay below.
    void forget(const CoverMap& over);
    // The tiles of the area that hold stale pixels, whole, as regions as above: for an image
    // whose pixels are not one to one with the canvas's, which is composed tile by tile.
    // They are no longer stale afterwards.
    std::vector<QRegion> take(const QRect& area);

  private:
    // The tiles that the pixels meet, as columns and rows; empty when none.
    QRect tiles_of(const QRect& pixels) const;
    std::size_t at(int column, int row) const {
        return std::size_t(row) * std::size_t(columns_) + std::size_t(column);
    }
    bool marked(int column, int row) const { return marks_[at(column, row)]; }
    void set(int column, int row);
    void unset(int column, int row);
    void set_tiles(const QRect& pixels);
    // Takes out of the stale pixels of the marked tiles that meet the area those that
    // pick(row, x, stale) gives for each row of a tile, bit i for pixel x + i; a tile left
    // with none is unmarked, and taken(column, row) hears of each tile that gave some.
    template <class Pick, class Taken>
    void take_pixels(const QRect& area, Pick&& pick, Taken&& taken);
    // Regions of the tiles for which chosen(column, row) holds, within the tiles t.
    template <class Chosen>
    std::vector<QRegion> regions(const QRect& t, Chosen&& chosen) const;

    QRect canvas_;
    int columns_ = 0, rows_ = 0;
    PixelMask stale_;
    // Tiles that may hold stale pixels; a tile whose pixels are all composed is unmarked.
    std::vector<bool> marks_;
    std::size_t count_ = 0;
};

}  // namespace canvas_view
