#pragma once

#include <QRect>
#include <functional>
#include <vector>

#include "canvas/surface.h"

namespace canvas_view {

// Among items listed bottom first, the ones that can still show in the region: an item is
// left out when every pixel it could touch there is painted fully and with an opaque colour
// by filled shapes above it. Such a pixel ends up the colour painted last whatever lay
// below, so leaving the item out changes no pixel, and in a dense drawing it leaves out
// most of what a repaint would otherwise draw.
// The list is filtered where it stands, as a repaint's lists are long.
std::vector<canvas::ItemRef> unhidden(std::vector<canvas::ItemRef> bottom_first,
                                      const QRect& region);
// The same for a list of n items too long to hold as item views at once: item(i) gives
// the i-th, bottom first. Gives the positions of the items that can still show, in order.
std::vector<std::size_t> unhidden_positions(std::size_t n,
                                            const std::function<canvas::ItemRef(std::size_t)>& item,
                                            const QRect& region);

// Whether the item's paint can reach into the device rectangle.
bool reaches(const canvas::ItemRef& item, const QRect& region);

// The device pixels that the item paints fully and opaquely, whatever lies below: the
// inside of a filled rectangle or ellipse, less a pixel of antialiased rim. Empty for
// anything else.
QRect solid_pixels(const canvas::ItemRef& item);

}  // namespace canvas_view
