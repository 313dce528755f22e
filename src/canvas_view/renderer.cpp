#include "canvas_view/renderer.h"

#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>

#include "canvas_view/occlusion.h"
#include "canvas_view/qt_style.h"
#include "canvas_view/reach.h"

namespace canvas_view {
namespace {

QRectF box_rect(double x0, double y0, double x1, double y1) {
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The outline band lies between the edge pushed out and pulled in by half the width. It is
// filled as one path, so that neighbouring parts of it blend as one shape; the fill goes
// under it out to the edge itself, where the band covers its antialiased rim. A shape that
// reaches far beyond the canvas is first cut to the area around it.
void paint_box_shape(QPainter& p, const canvas::ItemRef& item, const QRectF& reach) {
    const canvas::Point a = item.points[0], b = item.points[1];
    const bool ellipse = item.kind == canvas::Kind::ellipse;
    const double h = item.width / 2.0;
    const QRectF outer = box_rect(a.x - h, a.y - h, b.x + h, b.y + h);
    const bool cut = !inside(outer, reach);
    const QPointF centre = box_rect(a.x, a.y, b.x, b.y).center();
    const double ha = (double(b.x) - a.x) / 2, hb = (double(b.y) - a.y) / 2;
    auto add = [&](QPainterPath& path, const QRectF& r, double ea, double eb) {
        if (!cut) {
            ellipse ? path.addEllipse(r) : path.addRect(r);
        } else if (ellipse) {
            path.addPolygon(ellipse_in_reach(centre, ea, eb, reach));
        } else {
            path.addRect(r.intersected(reach));
        }
    };
    if (item.fill != canvas::kNoColour) {
        QPainterPath fill;
        add(fill, box_rect(a.x, a.y, b.x, b.y), ha, hb);
        p.fillPath(fill, to_qcolor(item.fill));
    }
    if (item.outline == canvas::kNoColour || item.width <= 0) return;
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    add(band, outer, ha + h, hb + h);
    const QRectF inner = box_rect(a.x + h, a.y + h, b.x - h, b.y - h);
    if (inner.left() < inner.right() && inner.top() < inner.bottom())
        add(band, inner, ha - h, hb - h);
    p.fillPath(band, to_qcolor(item.outline));
}

// Lines are filled as their bands rather than stroked with a pen: Qt cuts stroked lines
// to the clip before it strokes them, which moves their edges by a fraction of a pixel
// when only part of the canvas is repainted; a filled band looks the same however it is
// clipped.
void paint_line(QPainter& p, const canvas::ItemRef& item, const QRectF& reach) {
    if (item.outline == canvas::kNoColour || item.width <= 0) return;
    const QColor colour = to_qcolor(item.outline);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    auto band = [&](canvas::Point a, canvas::Point b) {
        const std::array<QPointF, 4> c = segment_band(a, b, item.width);
        const QPolygonF q({c[0], c[1], c[2], c[3]});
        return inside(q.boundingRect(), reach) ? q : clip(q, reach);
    };
    if (item.points.size() == 2) {
        const canvas::Point a = item.points[0], b = item.points[1];
        if (a == b) return;  // butt ends on a segment of no length draw nothing
        p.drawPolygon(band(a, b));
        return;
    }
    // A line of several segments is the union of their bands.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (std::size_t i = 1; i < item.points.size(); ++i) {
        const canvas::Point a = item.points[i - 1], b = item.points[i];
        if (a != b) path.addPolygon(band(a, b));
    }
    p.drawPath(path);
}

void paint_text(QPainter& p, const canvas::ItemRef& item) {
    if (item.outline == canvas::kNoColour || item.text.empty()) return;
    const canvas::Point c = item.points[0];
    const double w = item.extents.width, h = item.extents.height;
    p.setPen(to_qcolor(item.outline));
    p.setFont(qt_font(item.font));
    p.drawText(QRectF(c.x - w / 2, c.y - h / 2, w, h), Qt::AlignCenter | Qt::TextDontClip,
               QString::fromUtf8(item.text.data(), qsizetype(item.text.size())));
}

// Below this many pixels one thread composes a region: starting a thread takes some tens
// of microseconds, about what composing a few thousand pixels of a sparse drawing costs.
constexpr std::int64_t kMinForBands = 64 * 64;

// A region of several rectangles is painted whole into an image of its own and copied
// rectangle by rectangle: Qt clips to a region of many rectangles span by span, and
// painting each rectangle apart would paint an item that crosses several once for each.
// Pixels of the image of its own outside the rectangles are never copied, so the items that
// show only there need not be painted.
std::size_t fill_and_paint(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                           const QRegion& region, const QColor& background, const QRectF& reach) {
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
            paint_item(p, item, reach);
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
                          const QRectF& reach) {
    const QRect bounds = region.boundingRect() & only.bounds() & image.rect();
    if (bounds.isEmpty()) return 0;
    QImage apart(bounds.size(), image.format());
    apart.fill(background);
    if (!bottom_first.empty()) {
        QPainter p(&apart);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(kPixelCentre - bounds.left(), kPixelCentre - bounds.top());
        for (const canvas::ItemRef& item : bottom_first)
            paint_item(p, item, reach);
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

PartPainter::PartPainter(QImage& image, const QRegion& region) : pixels_(region.boundingRect()) {
    const qreal ratio = image.devicePixelRatio();
    // At a fractional ratio the logical rectangle need not fall on whole device pixels, so
    // the part reaches out to them and the painter is clipped to the rectangle.
    const QRectF scaled(QPointF(pixels_.topLeft()) * ratio, QSizeF(pixels_.size()) * ratio);
    const QRect device =
        QRect(QPoint(int(std::floor(scaled.left())), int(std::floor(scaled.top()))),
              QPoint(int(std::ceil(scaled.right())) - 1, int(std::ceil(scaled.bottom())) - 1)) &
        image.rect();
    if (device.isEmpty() || image.depth() % 8 != 0) return;
    const qsizetype line = image.bytesPerLine();
    uchar* const first =
        image.bits() + qsizetype(device.y()) * line + qsizetype(device.x()) * (image.depth() / 8);
    part_ = QImage(first, device.width(), device.height(), line, image.format());
    part_.setDevicePixelRatio(ratio);
    painter_.begin(&part_);
    painter_.translate(-device.x() / ratio, -device.y() / ratio);
    if (region.rectCount() > 1 || device.size() != pixels_.size()) painter_.setClipRegion(region);
}

// Both come before the painter turns to canvas coordinates, in whole logical pixels.
void PartPainter::fill(const QColor& colour) {
    if (active()) painter_.fillRect(pixels_, colour);
}

void PartPainter::copy(const QImage& from, QPoint origin) {
    if (!active()) return;
    const qreal ratio = from.devicePixelRatio();
    const QRect source = pixels_.translated(-origin);
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(pixels_), from,
                       QRectF(QPointF(source.topLeft()) * ratio, QSizeF(source.size()) * ratio));
    painter_.restore();
}

QPainter& PartPainter::canvas() {
    if (!canvas_ && active()) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.translate(kPixelCentre, kPixelCentre);
        canvas_ = true;
    }
    return painter_;
}

// The quadrilateral that the drawn-area geometry uses for a segment.
std::array<QPointF, 4> segment_band(canvas::Point a, canvas::Point b, double width) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double k = width / 2 / std::hypot(dx, dy);
    const QPointF n(-dy * k, dx * k), pa(a.x, a.y), pb(b.x, b.y);
    return {pa + n, pb + n, pb - n, pa - n};
}

void paint_item(QPainter& p, const canvas::ItemRef& item, const QRectF& reach) {
    const canvas::Box b = item.paint_bounds();
    if (b.empty() || b.x1 < reach.left() || b.x0 > reach.right() || b.y1 < reach.top() ||
        b.y0 > reach.bottom()) {
        return;  // nothing of it can show
    }
    switch (item.kind) {
        case canvas::Kind::rectangle:
        case canvas::Kind::ellipse:
            paint_box_shape(p, item, reach);
            break;
        case canvas::Kind::line:
            paint_line(p, item, reach);
            break;
        case canvas::Kind::text:
            paint_text(p, item);
            break;
    }
}

std::vector<canvas::ItemRef> item_refs(const canvas::Surface& surface,
                                       std::span<const canvas::ItemId> ids) {
    std::vector<canvas::ItemRef> items;
    items.reserve(ids.size());
    for (const canvas::ItemId id : ids)
        items.push_back(*surface.item(id));
    return items;
}

std::vector<canvas::ItemRef> shown_in(const canvas::Surface& surface, const QRegion& region,
                                      std::uint64_t below) {
    CoverMap cover(region);
    return shown_in(surface, cover, below);
}

std::vector<canvas::ItemRef> shown_in(const canvas::Surface& surface, CoverMap& cover,
                                      std::uint64_t below) {
    std::vector<canvas::ItemRef> shown;
    if (cover.full()) return shown;
    surface.items_from_top(
        canvas_box(cover.open()),
        [&](const canvas::ItemRef& item) {
            if (cover.shows(item)) shown.push_back(item);
        },
        [&](canvas::Box& box) {
            const QRect open = cover.open();
            box = open.isEmpty() ? canvas::Box{} : canvas_box(open);
        },
        below);
    std::reverse(shown.begin(), shown.end());
    return shown;
}

namespace {

// Runs work(image_over_the_same_pixels, band) for bands of the region, one thread each, or
// work(image, region) on this thread when the region is small or the image's pixels are not
// one to one with the device's, as bands are cut along device rows. Each band works through
// an image of its own over the same pixels, so that each thread has its own painter, which
// paints on its band's rows alone. Gives the sum of what the work gave.
template <class Work>
std::size_t in_bands(QImage& image, const QRegion& region, Work&& work) {
    const QRect bounds = region.boundingRect();
    std::int64_t pixels = 0;
    for (const QRect& r : region)
        pixels += std::int64_t(r.width()) * r.height();
    const int threads = int(std::min(std::thread::hardware_concurrency(), 8u));
    if (threads < 2 || pixels < kMinForBands || image.devicePixelRatio() != 1 ||
        bounds.height() < 2 * threads) {
        return work(image, region);
    }
    uchar* const bits = image.bits();
    std::vector<std::size_t> done(std::size_t(threads), 0);
    auto band = [&](int i) {
        const int y0 = bounds.top() + bounds.height() * i / threads;
        const int y1 = bounds.top() + bounds.height() * (i + 1) / threads;
        const QRegion rows = region & QRect(bounds.left(), y0, bounds.width(), y1 - y0);
        if (rows.isEmpty()) return;
        QImage same(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        done[std::size_t(i)] = work(same, rows);
    };
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back(band, i);
        band(0);
    }
    return std::accumulate(done.begin(), done.end(), std::size_t{0});
}

}  // namespace

// Each band finds what shows in it and paints it. The threads only read the surface, whose
// index is brought up to date below `below` first, and take the fonts' resolution as it is
// now.
std::size_t compose(QImage& image, const canvas::Surface& surface, const QRegion& region,
                    const QColor& background, const QRectF& reach, std::uint64_t below,
                    const PixelMask* only) {
    surface.settle_below(below);
    font_resolution();
    return in_bands(image, region, [&](QImage& target, const QRegion& part) {
        if (!only) {
            return fill_and_paint(target, shown_in(surface, part, below), part, background, reach);
        }
        CoverMap cover(part, *only);
        return fill_and_copy(target, shown_in(surface, cover, below), part, *only, background,
                             reach);
    });
}

std::size_t paint_over(QImage& frame, const QImage& below,
                       std::span<const canvas::ItemRef> bottom_first, const QRegion& region,
                       const QRectF& reach) {
    font_resolution();
    return in_bands(frame, region, [&](QImage& target, const QRegion& part) {
        std::size_t painted = 0;
        for (const QRect& r : part) {
            PartPainter rect(target, r);
            rect.copy(below);
            QPainter& p = rect.canvas();
            for (const canvas::ItemRef& item :
                 unhidden({bottom_first.begin(), bottom_first.end()}, r)) {
                paint_item(p, item, reach);
                ++painted;
            }
        }
        return painted;
    });
}

std::size_t paint_items(QImage& image, std::span<const canvas::ItemRef> bottom_first,
                        const QRegion& region, const QRectF& reach) {
    font_resolution();
    return in_bands(image, region, [&](QImage& target, const QRegion& part) {
        PartPainter painter(target, part);
        QPainter& p = painter.canvas();
        for (const canvas::ItemRef& item : bottom_first)
            paint_item(p, item, reach);
        return bottom_first.size();
    });
}

void paint_region(QImage& image, const canvas::Surface& surface, const QRect& pixels,
                  const QColor& background) {
    compose(image, surface, QRegion(pixels), background, reach_of(image.rect()));
}

void paint_every_item(QPainter& p, const canvas::Surface& surface, const QRect& pixels,
                      const QColor& background, const QRect& canvas) {
    p.save();
    p.setClipRect(pixels, Qt::IntersectClip);
    p.fillRect(pixels, background);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(kPixelCentre, kPixelCentre);
    const QRectF reach = reach_of(canvas.isNull() ? pixels : canvas);
    for (const canvas::ItemId id : surface.items_in(canvas_box(pixels)))
        paint_item(p, *surface.item(id), reach);
    p.restore();
}

}  // namespace canvas_view
