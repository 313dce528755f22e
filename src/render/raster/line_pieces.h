#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <array>
#include <vector>

namespace render {

// Qt's rasteriser walks every edge of a shape along its whole length, scanline by scanline
// and cell by cell, each time it fills the shape, whatever the clip; and when a shape holds
// more cells than its first pool of memory, it starts again with twice the pool. So a long
// thin band costs far more than its length: a stroke of 1,000 pixels along the edge of a
// coloured-in area takes some 600 us, and still 7 us on a square of 16 pixels it crosses.
// A long segment's band is filled instead as pieces, each the band between two cuts across
// its length, on the boundaries between device pixels, so that every pixel takes its cover
// from one piece alone and no seam shows; each piece costs what its own short length does,
// and a piece that misses the painter's device is not drawn at all.
//
// The cuts lie at fixed canvas coordinates for each scale of device pixels to the canvas's
// (see pixel_grid.h), so the pieces of a segment are the same on any image that shows the
// canvas's pixels at that scale, whatever its offset by whole device pixels: a part of the
// canvas painted on an image of its own comes out as it does on the whole.

// How far apart the cuts lie along the band's longer side, in device pixels: from some 100
// pixels on, a band's cost grows faster than its length, and a piece of 64 costs about 4 us.
inline constexpr int kPieceLength = 64;

// The band of a segment, its corners in order around it as segment_band gives them, in
// pieces cut along its longer side where device coordinate n * kPieceLength falls, at canvas
// coordinate n * kPieceLength / scale - kPixelCentre, keeping only the pieces that meet
// `seen`. A band no longer than two pieces along that side stays whole.
std::vector<QPolygonF> band_pieces(const std::array<QPointF, 4>& band, const QRectF& seen,
                                   double scale = 1);

}  // namespace render
