/*
 * Paints a surface's items by two routes: paint_region hands a region to compose, while
 * paint_every_item fills the background and draws each item found there through the caller's
 * painter.
 */
#include "render/raster/surface_paint.h"

#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/compose.h"
#include "render/raster/device_clip.h"
#include "render/raster/item_painter.h"

namespace render {

// Keeps the order and duplicates of `ids`, each of which must name an item of the surface, as its
// lookup is dereferenced at once.
std::vector<canvas::ItemRef> item_refs(const canvas::Surface& surface,
                                       std::span<const canvas::ItemId> ids) {
    std::vector<canvas::ItemRef> items;
    items.reserve(ids.size());
    for (const canvas::ItemId id : ids)
        items.push_back(*surface.item(id));
    return items;
}

void paint_region(QImage& image, canvas::Surface& surface, const QRect& pixels,
                  const QColor& background) {
    // An image 300 pixels wide at ratio 1.5 spans 200 canvas units.
    const QSizeF canvas = QSizeF(image.size()) / image.devicePixelRatio();
    compose(image, surface, QRegion(pixels), background,
            clip_area(QRect(QPoint(0, 0), canvas.toSize())));
}

void paint_every_item(QPainter& p, const canvas::Surface& surface, const QRect& pixels,
                      const QColor& background, const QRect& canvas) {
    p.save();
    const DeviceClip clipped(p, QRegion(pixels), Qt::IntersectClip);
    // Filled before antialiasing and the shift to pixel centres, which together would leave the
    // rectangle's edges partly covered.
    p.fillRect(pixels, background);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(kPixelCentre, kPixelCentre);
    const QRectF clip = clip_area(canvas.isNull() ? pixels : canvas);
    for (const canvas::ItemId id : surface.items_in(canvas_box(pixels)))
        paint_item(p, *surface.item(id), clip);
    p.restore();
}

}  // namespace render
