#include "render/raster/compose.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "render/damage/damage_tiles.h"
#include "render/occlusion/occlusion_map.h"
#include "render/pixels/pixel_mask.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"
#include "render/raster/part_painter.h"
#include "render/raster/strips.h"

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
    const bool whole = region.rectCount() == 1;
    QImage apart = whole ? QImage() : QImage(bounds.size(), image.format());
    if (!whole) apart.setDevicePixelRatio(image.devicePixelRatio());
    {
        QImage& target = whole ? image : apart;
        PartPainter part(target, whole ? region : QRegion(apart.rect()));
        if (!part.active()) return 0;
        part.fill(background);
        QPainter& p = part.canvas(whole ? QPoint() : bounds.topLeft());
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

// The side of the squares in which the pixels of a scattered region are composed. Qt
// rasterises a shape over all of the image it paints on that the shape covers, whatever the
// clip: a 65-pixel stroke costs some 12 us on a large image and 2 to 4 us on a square of 16
// pixels that it crosses. The pixels to compose often lie scattered thinly along the rims of
// raised strokes, or in slivers at the edge of a coloured-in area, so each item is painted
// only on the squares where it shows. The squares are the damage tiles, whose regions this
// path composes, so that a tile's pixels are painted on one square.
constexpr int kSquare = DamageTiles::kTile;

// Paints the items bottom first, square by square, each on the squares that its `shows`
// rectangle meets, and copies into the image only the pixels of the region that are in
// `only`. A square is painted on an image of its own size, its position's offset being whole
// pixels, so that every item covers each of its pixels as it would on the whole image.
std::size_t fill_and_copy(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                          std::span<const QRect> shows, const QRegion& region,
                          const PixelMask& only, const QColor& background, const QRectF& clip) {
    const QRect bounds = region.boundingRect() & only.bounds() & image.rect();
    if (bounds.isEmpty()) return 0;
    const double scale = image.devicePixelRatio();
    // The bounds lie within the image, so no coordinate is negative.
    auto square_of = [](int v) { return v / kSquare; };
    const int c0 = square_of(bounds.left()), r0 = square_of(bounds.top());
    const int columns = square_of(bounds.right()) - c0 + 1,
              rows = square_of(bounds.bottom()) - r0 + 1;
    const auto at = [&](int c, int r) {
        return std::size_t(r - r0) * std::size_t(columns) + std::size_t(c - c0);
    };
    // The parts of the region in each square, and then each square's items, bottom first.
    std::vector<std::vector<QRect>> parts(std::size_t(columns) * std::size_t(rows));
    for (const QRect& r : region) {
        const QRect in = r & bounds;
        if (in.isEmpty()) continue;
        for (int row = square_of(in.top()); row <= square_of(in.bottom()); ++row) {
            for (int c = square_of(in.left()); c <= square_of(in.right()); ++c)
                parts[at(c, row)].push_back(in &
                                            QRect(c * kSquare, row * kSquare, kSquare, kSquare));
        }
    }
    std::vector<std::vector<std::uint32_t>> items(parts.size());
    for (std::size_t i = 0; i < bottom_first.size(); ++i) {
        const QRect s = shows[i] & bounds;
        if (s.isEmpty()) continue;
        for (int row = square_of(s.top()); row <= square_of(s.bottom()); ++row) {
            for (int c = square_of(s.left()); c <= square_of(s.right()); ++c) {
                if (!parts[at(c, row)].empty()) items[at(c, row)].push_back(std::uint32_t(i));
            }
        }
    }
    QImage square(kSquare, kSquare, image.format());
    const int depth = image.depth() / 8;
    for (int row = r0; row < r0 + rows; ++row) {
        for (int c = c0; c < c0 + columns; ++c) {
            const std::vector<QRect>& in = parts[at(c, row)];
            if (in.empty()) continue;
            const QPoint origin(c * kSquare, row * kSquare);
            square.fill(background);
            if (const std::vector<std::uint32_t>& here = items[at(c, row)]; !here.empty()) {
                QPainter p(&square);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setWorldTransform(canvas_to_device(scale, origin));
                for (const std::uint32_t i : here) {
                    const QRect seen = shows[i].translated(-origin);
                    paint_item(p, bottom_first[i], clip, &seen);
                }
            }
            for (const QRect& part : in) {
                for (int y = part.top(); y <= part.bottom(); ++y) {
                    uchar* to = image.scanLine(y);
                    const uchar* from = square.constScanLine(y - origin.y());
                    only.each_run(y, part.left(), part.right() + 1, [&](int x0, int x1) {
                        std::memcpy(to + qsizetype(x0) * depth,
                                    from + qsizetype(x0 - origin.x()) * depth,
                                    std::size_t(x1 - x0) * std::size_t(depth));
                    });
                }
            }
        }
    }
    return bottom_first.size();
}

}  // namespace

std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, const QRegion& region,
                                        std::uint64_t below, double scale) {
    OcclusionMap occlusion(region, scale);
    return visible_in(surface, occlusion, below);
}

std::vector<canvas::ItemRef> visible_in(const canvas::Surface& surface, OcclusionMap& occlusion,
                                        std::uint64_t below, std::vector<QRect>* shows) {
    std::vector<canvas::ItemRef> visible;
    if (shows) shows->clear();
    if (occlusion.occluded()) return visible;
    const double scale = occlusion.scale();
    surface.items_from_top(
        canvas_box(occlusion.unoccluded(), scale),
        [&](const canvas::ItemRef& item) {
            QRect where;
            if (!occlusion.admit(item, shows ? &where : nullptr)) return;
            visible.push_back(item);
            if (shows) shows->push_back(where);
        },
        [&](canvas::Box& box) {
            const QRect unoccluded = occlusion.unoccluded();
            box = unoccluded.isEmpty() ? canvas::Box{} : canvas_box(unoccluded, scale);
        },
        below);
    std::reverse(visible.begin(), visible.end());
    if (shows) std::reverse(shows->begin(), shows->end());
    return visible;
}

namespace {

// Finds what is visible among the pixels of `only` in the part and paints it there.
std::size_t compose_part(QImage& image, const canvas::Surface& surface, const QRegion& part,
                         const QColor& background, const QRectF& clip, std::uint64_t below,
                         const PixelMask& only) {
    OcclusionMap occlusion(part, only, image.devicePixelRatio(), true);
    std::vector<QRect> shows;
    const std::vector<canvas::ItemRef> visible = visible_in(surface, occlusion, below, &shows);
    return fill_and_copy(image, visible, shows, part, only, background, clip);
}

}  // namespace

// Each strip finds what is visible in it and paints it. The threads only read the surface,
// which is settled below `below` first, and take the fonts' resolution as it is now.
std::size_t compose(QImage& image, canvas::Surface& surface, const QRegion& region,
                    const QColor& background, const QRectF& clip, std::uint64_t below) {
    surface.settle_below(below);
    font_resolution();
    return in_strips(image, region, [&](QImage& target, const QRegion& part) {
        return fill_and_paint(target, visible_in(surface, part, below, image.devicePixelRatio()),
                              part, background, clip);
    });
}

// A repaint's damage comes as many regions, most of them small; composed one after the
// other, each small one would keep the other threads waiting.
std::size_t compose(QImage& image, canvas::Surface& surface, std::span<const QRegion> regions,
                    const QColor& background, const QRectF& clip, std::uint64_t below,
                    const PixelMask& only) {
    surface.settle_below(below);
    font_resolution();
    StripPool& pool = StripPool::shared();
    std::vector<QRegion> parts;
    std::int64_t pixels = 0;
    for (const QRegion& region : regions) {
        for (QRegion& part : strips_of(region, pool.width(), Cut::even)) {
            for (const QRect& r : part)
                pixels += std::int64_t(r.width()) * r.height();
            parts.push_back(std::move(part));
        }
    }
    if (parts.size() < 2 || pixels < kMinForStrips) {
        std::size_t painted = 0;
        for (const QRegion& part : parts)
            painted += compose_part(image, surface, part, background, clip, below, only);
        return painted;
    }
    return on_pool(image, int(parts.size()), [&](QImage& same, int i) {
        return compose_part(same, surface, parts[std::size_t(i)], background, clip, below, only);
    });
}

CulledOverlay cull_overlay(std::span<const canvas::ItemRef> bottom_first, const QRegion& region,
                           int tile, double scale) {
    StripPool& pool = StripPool::shared();
    CulledOverlay out;
    out.strips = strips_of(region, pool.width(), Cut::rows, tile);
    const std::size_t n = out.strips.size();
    out.occlusion.reserve(n);
    for (const QRegion& strip : out.strips)
        out.occlusion.emplace_back(strip, scale);
    out.visible.resize(n);
    auto cull = [&](int i) {
        const std::size_t b = std::size_t(i);
        out.visible[b] =
            visible_items({bottom_first.begin(), bottom_first.end()}, out.occlusion[b]);
    };
    // A region too small to cut, as a small group's drag motion repaints, is culled here:
    // a run of the pool would wake its threads for nothing.
    if (n == 1) {
        cull(0);
        return out;
    }
    pool.run(int(n), cull);
    return out;
}

std::size_t paint_over(QImage& frame, const QImage& base, const CulledOverlay& overlay,
                       const QRectF& clip) {
    font_resolution();
    auto paint_strip = [&](QImage& target, std::size_t b) {
        for (const QRect& r : overlay.strips[b]) {
            PartPainter rect(target, r);
            rect.copy(base);
            QPainter& p = rect.canvas();
            for (const canvas::ItemRef& item : overlay.visible[b])
                paint_item(p, item, clip);
        }
        return overlay.visible[b].size() * std::size_t(overlay.strips[b].rectCount());
    };
    const std::size_t n = overlay.strips.size();
    if (n < 2) return n == 1 ? paint_strip(frame, 0) : 0;
    return on_pool(frame, int(n),
                   [&](QImage& same, int i) { return paint_strip(same, std::size_t(i)); });
}

// A strip holds only some of each item, and a painter on a part of the image spares the
// rasteriser the rest. The whole region holds all that the items paint, so when one thread
// paints it, a painter on the image itself rasterises no more of them and needs no clip,
// and it takes the image's own paint engine: a part is an image of its own, whose new
// engine costs more to set up and take down than painting a freehand segment does. On a
// finer device, whose pixels a painter on the image itself would take as logical ones, the
// part is painted through after all.
std::size_t paint_items(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                        const QRegion& region, const QRectF& clip, QPoint origin, bool cull) {
    font_resolution();
    const double scale = image.devicePixelRatio();
    return in_strips(image, region, [&](QImage& target, const QRegion& part) {
        auto paint_all = [&](QPainter& p) {
            const std::vector<canvas::ItemRef> shown =
                cull ? visible_items({bottom_first.begin(), bottom_first.end()},
                                     part.boundingRect().translated(origin), scale)
                     : std::vector<canvas::ItemRef>();
            const std::span<const canvas::ItemRef> items = cull ? shown : bottom_first;
            for (const canvas::ItemRef& item : items)
                paint_item(p, item, clip);
            return items.size();
        };
        if (&target == &image && scale == 1) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            // A freehand motion comes here for one segment: at a scale of 1 the transform is
            // a shift alone, which costs the paint nothing.
            p.setWorldTransform(canvas_to_device(1, origin));
            return paint_all(p);
        }
        PartPainter painter(target, part);
        return paint_all(painter.canvas(origin));
    });
}

}  // namespace render
