#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/pixel_mask.h"

namespace canvas_view {

// Which pixels of a region the items seen so far paint fully and with an opaque colour,
// going down the stacking order from the top. An item is hidden when every pixel it could
// touch there is so painted already: such a pixel ends up the colour painted last whatever
// lay below, so leaving the item out changes no pixel. Strokes count as well as filled
// shapes, so in a pile of freehand lines most of what lies below is left out, and once the
// whole region is painted over nothing further down needs to be looked at at all.
class CoverMap {
  public:
    // The region is in the logical pixels of the canvas; what lies outside it counts as
    // painted over from the start.
    explicit CoverMap(const QRegion& region);
    // Only the pixels of the region that are also in `open` are still to be painted over.
    CoverMap(const QRegion& region, const PixelMask& open);

    // Whether the item, the next one down, can still show in the region. If it can, what it
    // paints fully there counts as painted over from now on.
    bool shows(const canvas::ItemRef& item);
    // Whether every pixel of the region is painted over.
    bool full() const { return uncovered_ == 0; }
    // The smallest rectangle that holds every pixel not yet painted over.
    QRect open() const;
    // The pixels of the region's bounding rectangle.
    const QRect& bounds() const { return region_; }
    // The 64 pixels of a row from x on, bit i set for pixel x + i when it is painted over.
    std::uint64_t covered_bits(int row, int x) const;
    // Counts pixels [x0, x1) of a row as painted over, as something opaque drawn there does.
    void cover(int row, int x0, int x1);

  private:
    bool covered(int row, int x0, int x1) const;  // pixels [x0, x1) of a row
    // The bits of a row of the region's bounding rectangle, one a pixel from its left edge.
    std::uint64_t* row_bits(int row) {
        return &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    }
    const std::uint64_t* row_bits(int row) const {
        return &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    }

    QRect region_;  // the region's bounding rectangle
    int words_;     // per row, one bit a pixel
    std::vector<std::uint64_t> bits_;
    // Pixels not yet painted over, in each row and in all: deep in a pile most rows are
    // wholly painted over, and a row with none open answers at once.
    std::vector<int> open_in_row_;
    std::int64_t uncovered_;
};

// Among items listed bottom first, the ones that can still show in the region, in order.
// The list is filtered where it stands, as a repaint's lists are long.
std::vector<canvas::ItemRef> unhidden(std::vector<canvas::ItemRef> bottom_first,
                                      const QRect& region);

// Calls touched(row, x0, x1) for runs [x0, x1) of the rows of `clip` that hold every pixel
// the item's paint can change there.
void each_touched_run(const canvas::ItemRef& item, const QRect& clip,
                      const std::function<void(int, int, int)>& touched);

// Whether the item's paint can reach into the device rectangle.
bool reaches(const canvas::ItemRef& item, const QRect& region);

}  // namespace canvas_view
