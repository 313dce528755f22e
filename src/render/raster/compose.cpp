#include "render/raster/compose.h"

#include <algorithm>
#include <cstring>

#include "render/occlusion/occlusion_map.h"
#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/bands.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"
#include "render/raster/part_painter.h"

namespace render {
namespace {

// A region of several rectangles is painted whole into an image of its own and copied
// rectangle by rectangle: Qt clips to a region of many rectangles span by span, and
// painting each rectangle apart would paint an item that crosses several once for each.
// Pixels of the image of its own outside the rectangles are never copied, so the items that
// show only there need not be painted.
std::size_t fill_and_paint(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                           const QRegion& region, const QColor& background, const QRectF& clip) {
    const QRect bounds = region.boundingRect();
    const bool whole = region.rectCount() == 1 || image.devicePixelRatio() != 1;
    QImage apart = whole ? QImage() : QImage(bounds.size(), image.format());
    {
        QImage& target = whole ? image : apart;
        PartPainter part(target, whole ? region : QRegion(apart.rect()));
        if (!part.active()) return 0;
        part.fill(background);
        QPainter& p = part.canvas();
        if (!whole) p.translate(-bounds.topLeft());
        for (const canvas::ItemRef& item : bottom_first)
            paint_item(p, item, clip);
    }
    if (whole) return bottom_first.size();
    for (const QRect& r : region) {
        PartPainter part(image, r);
        part.copy(apart, bounds.topLeft());
    }
    return bottom_first.size();
}

// Paints the items into an image of the region's size of its own and copies into the image
// only the pixels of the region that are in `only`.
std::size_t fill_and_copy(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                          const QRegion& region, const PixelMask& only, const QColor& background,
                          const QRectF& clip) {
    const QRect bounds = region.boundingRect() & only.bounds() & image.rect();
    if (bounds.isEmpty()) return 0;
    QImage apart(bounds.size(), image.format());
    apart.fill(background);
    if (!bottom_first.empty()) {
        QPainter p(&apart);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(kPixelCentre - bounds.left(), kPixelCentre - bounds.top());
        for (const canvas::ItemRef& item : bottom_first)
            paint_item(p, item, clip);
    }
    const int depth = image.depth() / 8;
    for (const QRect& r : region) {
        const QRect in = r & bounds;
        for (int row = in.top(); row <= in.bottom(); ++row) {
            uchar* to = image.scanLine(row);
            const uchar* from = apart.constScanLine(row - bounds.top());
            only.each_run(row, in.left(), in.right() + 1, [&](int x0, int x1) {
                std::memcpy(to + qsizetype(x0) * depth,
                            from + qsizetype(x0 - bounds.left()) * depth,
                            std::size_t(x1 - x0) * std::size_t(depth));
            });
        }
    }
    return bottom_first.size();
}

}  // namespace

std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, const QRegion& region,
                                        std::uint64_t below) {
    OcclusionMap occlusion(region);
    return visible_in(surface, occlusion, below);
}

std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, OcclusionMap& occlusion,
                                        std::uint64_t below) {
    std::vector<canvas::ItemRef> visible;
    if (occlusion.occluded()) return visible;
    surface.items_from_top(
        canvas_box(occlusion.unoccluded()),
        [&](const canvas::ItemRef& item) {
            if (occlusion.admit(item)) visible.push_back(item);
        },
        [&](canvas::Box& box) {
            const QRect open = occlusion.unoccluded();
            box = open.isEmpty() ? canvas::Box{} : canvas_box(open);
        },
        below);
    std::reverse(visible.begin(), visible.end());
    return visible;
}

// Each band finds what is visible in it and paints it. The threads only read the surface,
// which is settled below `below` first, and take the fonts' resolution as it is now.
std::size_t compose(QImage& image, canvas::Surface& surface, const QRegion& region,
                    const QColor& background, const QRectF& clip, std::uint64_t below,
                    const PixelMask* only) {
    surface.settle_below(below);
    font_resolution();
    return in_bands(image, region, [&](QImage& target, const QRegion& part) {
        if (!only) {
            return fill_and_paint(target, visible_in(surface, part, below), part, background, clip);
        }
        OcclusionMap occlusion(part, *only);
        return fill_and_copy(target, visible_in(surface, occlusion, below), part, *only, background,
                             clip);
    });
}

std::size_t paint_over(QImage& frame, const QImage& base,
                       std::span<const canvas::ItemRef> bottom_first, const QRegion& region,
                       const QRectF& clip) {
    font_resolution();
    return in_bands(frame, region, [&](QImage& target, const QRegion& part) {
        std::size_t painted = 0;
        for (const QRect& r : part) {
            PartPainter rect(target, r);
            rect.copy(base);
            QPainter& p = rect.canvas();
            for (const canvas::ItemRef& item :
                 visible_items({bottom_first.begin(), bottom_first.end()}, r)) {
                paint_item(p, item, clip);
                ++painted;
            }
        }
        return painted;
    });
}

// A band holds only some of each item, and a painter on a part of the image spares the
// rasteriser the rest. The whole region holds all that the items paint, so when one thread
// paints it, a painter on the image itself rasterises no more of them and needs no clip,
// and it takes the image's own paint engine: a part is an image of its own, whose new
// engine costs more to set up and take down than painting a freehand segment does.
std::size_t paint_items(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                        const QRegion& region, const QRectF& clip) {
    font_resolution();
    return in_bands(image, region, [&](QImage& target, const QRegion& part) {
        auto paint_all = [&](QPainter& p) {
            for (const canvas::ItemRef& item : bottom_first)
                paint_item(p, item, clip);
            return bottom_first.size();
        };
        if (&target == &image) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(kPixelCentre, kPixelCentre);
            return paint_all(p);
        }
        PartPainter painter(target, part);
        return paint_all(painter.canvas());
    });
}

}  // namespace render
