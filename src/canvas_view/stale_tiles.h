#pragma once

#include <QRect>
#include <QRegion>
#include <cstddef>
#include <vector>

#include "canvas/surface.h"

namespace canvas_view {

// Where the image of what lies below the top items no longer shows the surface, as a grid
// of square tiles over the canvas's pixels.
//
// An item that leaves the image, raised or moved, uncovers the pixels that its paint
// reached, and for a long diagonal stroke those are a thin band across a box a hundred
// times its area. Marking the tiles that the item's drawn area reaches, rather than its
// box, keeps what is composed again close to what was uncovered.
class StaleTiles {
  public:
    // A tile of this side holds a three-pixel stroke on a fifth to a third of its pixels,
    // and is large enough that the tiles of a stroke come out as few rectangles.
    static constexpr int kTile = 16;

    // Makes the grid cover the canvas's pixels, every tile stale.
    void reset(const QRect& canvas);
    void mark_all();
    void mark(const QRect& pixels);
    // Marks the tiles that the item's paint can reach.
    void mark(const canvas::ItemRef& item);
    bool empty() const { return count_ == 0; }

    // The stale pixels that lie in the area's tiles, as regions of rectangles that do not
    // overlap, each to be composed at once; they are no longer stale afterwards.
    std::vector<QRegion> take(const QRect& area);

  private:
    // The tiles that the pixels meet, as columns and rows; empty when none.
    QRect tiles_of(const QRect& pixels) const;
    std::size_t at(int column, int row) const {
        return std::size_t(row) * std::size_t(columns_) + std::size_t(column);
    }
    bool stale(int column, int row) const { return marks_[at(column, row)]; }
    void set(int column, int row);
    void unset(int column, int row);

    QRect canvas_;
    int columns_ = 0, rows_ = 0;
    std::vector<bool> marks_;
    std::size_t count_ = 0;
};

}  // namespace canvas_view
