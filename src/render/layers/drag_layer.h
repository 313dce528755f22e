#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/surface.h"
#include "render/raster/clip_area.h"

namespace render {

class OcclusionMap;

// A dragged group drawn once into an image of its own, which each repaint then shifts
// over what lies below instead of drawing every item of the group again.
//
// Composing the group in a layer first rounds the antialiased rims of its items a little
// differently from drawing them straight over the picture, by a step or two of a colour
// channel, so the layer stands in only while the group moves; the view draws the items
// themselves again once the drag rests.
class DragLayer {
  public:
    // How far the group may move, in canvas pixels, before the layer is drawn afresh: the
    // layer holds what lies this far beyond the canvas, so within it, nothing that the layer
    // left out can come into view. A fast drag's motions come tens of pixels apart, so one layer
    // serves several of them, and on a 1920 by 1080 canvas it stays within 1.4 times its pixels.
    static constexpr int kMargin = 128;
    // Shapes are cut beyond the clip area; the cut edges stay out of the layer, antialiased
    // pixel included.
    static_assert(kMargin + 1 < kClipMargin);

    bool active() const { return !image_.isNull(); }
    // Draws the items, bottom first, into a new layer over `area`, in the device pixels of a
    // screen of a whole number `ratio` of them across each canvas pixel, on which a move by
    // whole canvas pixels is one by whole device pixels; `clip` is clip_area(the canvas's
    // pixels). Gives how many it painted.
    std::size_t draw(const std::vector<canvas::ItemRef>& bottom_first, const QRect& area,
                     const QRectF& clip, int ratio = 1);
    void clear();

    bool holds(canvas::ItemId id) const;
    // Records that an item of the layer moved by (dx, dy).
    void moved(canvas::ItemId id, std::int64_t dx, std::int64_t dy);
    // Where the image goes now, in device pixels: its area shifted by the move that every
    // item of the group made alike; nothing when they moved apart or further than the
    // margin.
    std::optional<QPoint> place() const;
    const QImage& image() const { return image_; }
    // Counts as occluded, in the map, the pixels that the layer paints opaquely where it
    // goes now: there the layer is all that shows.
    void occlude(OcclusionMap& over) const;
    const std::vector<canvas::ItemId>& ids() const { return ids_; }

  private:
    struct Shift {
        std::int64_t dx = 0, dy = 0;
        friend bool operator==(const Shift&, const Shift&) = default;
    };

    QImage image_;
    QRect area_;
    int ratio_ = 1;
    std::vector<canvas::ItemId> ids_;  // ascending
    std::vector<Shift> shifts_;        // of ids_[i] since the layer was drawn
};

}  // namespace render
