#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <span>
#include <vector>

#include "canvas/surface.h"

// A surface painted outside a compositor, for tests and the benchmark.
namespace render {

// The items with these identifiers, in the same order; each must exist.
std::vector<canvas::ItemRef> item_refs(const canvas::Surface& surface,
                                       std::span<const canvas::ItemId> ids);

// Paints the items of the surface that are visible in the device rectangle of the image
// over the background, as the compositor composes its base; the image's device pixel ratio
// is the screen's.
void paint_region(QImage& image, canvas::Surface& surface, const QRect& pixels,
                  const QColor& background);

// Paints every item of the surface whose paint may fall into the device rectangle, bottom
// first, over the background, on one painter on the whole device, leaving nothing out: the
// plain way, which the compositor's paints must equal. The painter draws in device pixels
// and is left as it was. The canvas's pixels, the whole of which `pixels` is part, default
// to `pixels`.
void paint_every_item(QPainter& painter, const canvas::Surface& surface, const QRect& pixels,
                      const QColor& background, const QRect& canvas = {});

}  // namespace render
