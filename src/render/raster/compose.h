#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <cstdint>
#include <span>
#include <vector>

#include "canvas/surface.h"
#include "render/occlusion/occlusion_map.h"

namespace render {

class PixelMask;

// The items below `below` in the stacking order that are visible in the region of device
// pixels, `scale` of them across each canvas pixel (see pixel_grid.h), bottom first: going down
// from the top, those that the items above them occlude there are culled, and the search ends where
// the region is wholly occluded. The surface must be settled below `below` (see
// Surface::settle_below), as the search only reads it.
std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, const QRegion& region,
                                        std::uint64_t below = UINT64_MAX, double scale = 1);
// The same for the pixels that the occlusion map leaves unoccluded, at its scale, which it then
// counts as occluded. With `shows`, it is given for each item a rectangle of device pixels outside
// which its paint changes nothing that shows (see OcclusionMap::admit).
std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, OcclusionMap& occlusion,
                                        std::uint64_t below = UINT64_MAX,
                                        std::vector<QRect>* shows = nullptr);

// Fills the region of device pixels of the image with the background and paints over it,
// bottom first, the items below `below` that are visible there. The image's device pixel
// ratio is the scale at which its pixels show the canvas (see pixel_grid.h), and `clip` is
// clip_area(the canvas's logical pixels), as for every function here. The surface is
// settled below `below` first. A large region is cut into strips that threads paint at once;
// each strip comes out as a clipped repaint of that strip alone would, pixel for pixel. Gives
// the number of times an item was painted, once for each strip it was painted in.
std::size_t compose(QImage& image, canvas::Surface& surface, const QRegion& region,
                    const QColor& background, const QRectF& clip, std::uint64_t below = UINT64_MAX);

// The same for just the pixels of each region that are also in `only`; no other pixel of the image
// changes, and what is visible only elsewhere is not even looked for. The regions' strips are
// shared among the strip pool's threads in one run, each taken by the next thread that comes free.
// The regions must not overlap.
std::size_t compose(QImage& image, canvas::Surface& surface, std::span<const QRegion> regions,
                    const QColor& background, const QRectF& clip, std::uint64_t below,
                    const PixelMask& only);

// The overlay's items culled strip by strip over a region of a paint: what each strip's
// damage below needs to know of what they occlude, and what its paint draws of them. The
// strips are cut by rows on the damage tiles' rows, so that no tile lies in two of them.
struct CulledOverlay {
    std::vector<QRegion> strips;
    std::vector<OcclusionMap> occlusion;                // what the items occlude in each strip
    std::vector<std::vector<canvas::ItemRef>> visible;  // in each strip, bottom first
};
// The threads of the strip pool cull the strips side by side; they only read the items. The
// region is in device pixels at `scale`.
CulledOverlay cull_overlay(std::span<const canvas::ItemRef> bottom_first, const QRegion& region,
                           int tile, double scale);

// Copies the strips of `base` into `frame`, an image of the same size, and paints over each
// the overlay's items visible there, bottom first, the strips side by side. Gives the number
// of times an item was painted.
std::size_t paint_over(QImage& frame, const QImage& base, const CulledOverlay& overlay,
                       const QRectF& clip);

// Paints the items, bottom first, over what the region of the image holds, in strips as
// compose does. The region holds all that the items paint on the image: the device
// rectangles of their paint bounds. The image's top-left pixel is the canvas's device pixel at
// `origin`, and the region is in the image's pixels. With `cull`, each strip leaves out the
// items that those above occlude there. Gives the number of times an item was painted.
std::size_t paint_items(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                        const QRegion& region, const QRectF& clip, QPoint origin = {},
                        bool cull = false);

}  // namespace render
