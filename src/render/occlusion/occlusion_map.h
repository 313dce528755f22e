#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "canvas/surface.h"

namespace render {

class PixelMask;

// Which pixels of a region the items seen so far occlude, going down the stacking order
// from the top. An item is occluded when every pixel it could touch there is occluded
// already, and then culled. Strokes occlude as well as filled shapes, so in a pile of
// freehand lines most of what lies below is culled, and once the whole region is occluded
// nothing further down needs to be looked at at all.
//
// A pixel is occluded where an item paints it fully with an opaque colour: it ends up the
// colour painted last whatever lay below, and culling changes it not at all. Where strokes
// only partly cover a pixel, as the antialiased rims of many strokes do in a pile coloured in
// or retraced, no single one hides what lies below; but each takes away a share of what
// shows through, and once what lies below could change the pixel by no more than one level
// of a channel, it is occluded too. Culling below such pixels may leave them one level off
// a paint of every item, never more, and no further paint can add to that.
class OcclusionMap {
  public:
    // The region is in device pixels, `scale` of them across each of the canvas's (see
    // pixel_grid.h); what lies outside it counts as occluded from the start.
    explicit OcclusionMap(const QRegion& region, double scale = 1);
    // Only the pixels of the region that are also in `unoccluded_pixels` are still to be
    // occluded. With
    // `exact_edges`, for a compose whose painters place every item exactly, a level or upright
    // stroke is visible only where its band meets a pixel's inside, not along its edges alone.
    OcclusionMap(const QRegion& region, const PixelMask& unoccluded_pixels, double scale,
                 bool exact_edges);

    // Whether the item, the next one down, is visible in the region. If it is, it is
    // admitted: what it paints fully there occludes from now on. With `shows`, a visible
    // item's paint there can change no pixel not yet occluded outside the rectangle that it
    // is given.
    bool admit(const canvas::ItemRef& item, QRect* shows = nullptr);
    // Whether every pixel of the region is occluded.
    bool occluded() const { return unoccluded_count_ == 0; }
    // The smallest rectangle that holds every pixel not yet occluded.
    QRect unoccluded() const;
    // The pixels of the region's bounding rectangle.
    const QRect& bounds() const { return region_; }
    // Device pixels across each canvas pixel.
    double scale() const { return scale_; }
    // The 64 pixels of a row from x on, bit i set for pixel x + i when it is occluded.
    std::uint64_t occluded_bits(int row, int x) const;
    // Counts pixels [x0, x1) of a row as occluded, as something opaque drawn there does.
    void occlude(int row, int x0, int x1);

  private:
    bool occluded(int row, int x0, int x1) const;  // pixels [x0, x1) of a row
    // Widens `reach` to hold the pixels of [x0, x1) of a row that are not occluded.
    void add_unoccluded(int row, int x0, int x1, QRect& reach) const;
    // The bits of a row of the region's bounding rectangle, one a pixel from its left edge.
    std::uint64_t* row_bits(int row) {
        return &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    }
    const std::uint64_t* row_bits(int row) const {
        return &bits_[std::size_t(row - region_.top()) * std::size_t(words_)];
    }

    QRect region_;  // the region's bounding rectangle
    double scale_;
    int words_;  // per row, one bit a pixel
    std::vector<std::uint64_t> bits_;
    bool exact_edges_ = false;  // see the constructors
    // How many levels of a channel what lies below can still change each pixel of the
    // bounding rectangle, kept only once an item has covered one in part: 255 at first, and
    // the pixel occluded once it is 1 or less.
    void cover_in_part(int row, int x, double share);
    // What the triangle that fills a gentle bend's wedge between a segment and the one it
    // goes on from covers, wholly or in part (see canvas::joint_corners).
    void cover_sector(const canvas::ItemRef& item, const QRect& active);
    std::vector<std::uint8_t> leeway_;
    // Pixels not yet occluded, in each row and in all: deep in a pile most rows are wholly
    // occluded, and a row with none unoccluded answers at once.
    std::vector<int> unoccluded_in_row_;
    std::int64_t unoccluded_count_;
    // The first and last rows that hold pixels not yet occluded: along the rim of a pile the
    // pixels to compose lie two or three rows deep in a tile row of sixteen, and an item's runs
    // are walked over these rows alone.
    int unoccluded_top_ = 0, unoccluded_bottom_ = -1;
    void shrink_unoccluded_rows();
    QRect unoccluded_rows() const;
};

// Among items listed bottom first, the ones that are visible in the region, in order.
// The list is filtered where it stands, as a repaint's lists are long.
std::vector<canvas::ItemRef> visible_items(std::vector<canvas::ItemRef> bottom_first,
                                           const QRect& region, double scale = 1);
// The same in the map's region, which is left with what they occlude.
std::vector<canvas::ItemRef> visible_items(std::vector<canvas::ItemRef> bottom_first,
                                           OcclusionMap& occlusion);

}  // namespace render
