#include "render/raster/item_painter.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <optional>

#include "render/qt_conversions/colour.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/line_joint.h"
#include "render/raster/line_pieces.h"

namespace render {
namespace {

QRectF box_rect(double x0, double y0, double x1, double y1) {
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

bool whole(double v) {
    return v == std::floor(v);
}

// Where every edge of a rectangle's outline band falls between device pixels, as it does for
// an odd width on a screen whose pixels are the canvas's one to one or twice as fine, the
// band covers whole pixels only. Its four sides then share no pixel, and filled as
// rectangles, with the inside under them, they give pixel for pixel what the antialiased path
// gives, at a fraction of its cost: Qt's path filler sweeps every row of the shape, its
// rectangle filler writes the pixels alone. False, drawing nothing, where an edge falls
// inside a pixel.
bool fill_on_whole_pixels(QPainter& p, const QRectF& outer, const QRectF& inner,
                          const QColor& outline, const std::optional<QColor>& fill) {
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxScale) return false;
    const QRectF o = t.mapRect(outer), i = t.mapRect(inner);
    if (!whole(o.left()) || !whole(o.top()) || !whole(o.right()) || !whole(o.bottom()))
        return false;
    if (!inner.isEmpty() &&
        (!whole(i.left()) || !whole(i.top()) || !whole(i.right()) || !whole(i.bottom())))
        return false;
    // Qt's antialiased rectangle filler leaves a whole pixel a level short of the colour under a
    // clip of several rectangles, as a strip of a threaded repaint has; the aliased one fills
    // exactly the pixels between whole edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (inner.isEmpty()) {
        p.fillRect(outer, outline);
    } else {
        if (fill) p.fillRect(inner, *fill);
        p.fillRect(QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()),
                   outline);
        p.fillRect(
            QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
            outline);
        p.fillRect(QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()),
                   outline);
        p.fillRect(
            QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height()),
            outline);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    return true;
}

// The outline band lies between the edge pushed out and pulled in by half the width. It is
// filled as one path, so that neighbouring parts of it blend as one shape; the fill goes
// under it out to the edge itself, where the band covers its antialiased rim. A shape that
// reaches far beyond the canvas is first cut to the area around it.
void paint_box_shape(QPainter& p, const canvas::ItemRef& item, const QRectF& clip) {
    const canvas::Point a = item.points[0], b = item.points[1];
    const bool ellipse = item.kind == canvas::Kind::ellipse;
    const double h = item.width / 2.0;
    const QRectF outer = box_rect(a.x - h, a.y - h, b.x + h, b.y + h);
    const bool cut = !within_clip(outer, clip);
    const QPointF centre = box_rect(a.x, a.y, b.x, b.y).center();
    const double ha = (double(b.x) - a.x) / 2, hb = (double(b.y) - a.y) / 2;
    auto add = [&](QPainterPath& path, const QRectF& r, double ea, double eb) {
        if (!cut) {
            ellipse ? path.addEllipse(r) : path.addRect(r);
        } else if (ellipse) {
            path.addPolygon(ellipse_in_clip(centre, ea, eb, clip));
        } else {
            path.addRect(r.intersected(clip));
        }
    };
    const QRectF inner = box_rect(a.x + h, a.y + h, b.x - h, b.y - h);
    const bool has_inner = inner.left() < inner.right() && inner.top() < inner.bottom();
    const bool outlined = item.outline != canvas::kNoColour && item.width > 0;
    if (!ellipse && !cut && outlined &&
        fill_on_whole_pixels(p, outer, has_inner ? inner : QRectF(), to_qcolor(item.outline),
                             item.fill != canvas::kNoColour
                                 ? std::optional<QColor>(to_qcolor(item.fill))
                                 : std::nullopt)) {
        return;
    }
    if (item.fill != canvas::kNoColour) {
        QPainterPath fill;
        add(fill, box_rect(a.x, a.y, b.x, b.y), ha, hb);
        p.fillPath(fill, to_qcolor(item.fill));
    }
    if (!outlined) return;
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    add(band, outer, ha + h, hb + h);
    if (has_inner) add(band, inner, ha - h, hb - h);
    p.fillPath(band, to_qcolor(item.outline));
}

// Whether a segment's band reaches far enough along either side, in device pixels at the
// scale, to be filled in pieces.
bool long_band(canvas::Point a, canvas::Point b, double scale) {
    return scale * std::max(std::abs(double(b.x) - a.x), std::abs(double(b.y) - a.y)) >
           2 * kPieceLength;
}

// What the painter's device shows of the canvas, where the device's pixels lie on the grid of
// a scale of them to the canvas's (see pixel_grid.h), shifted by whole pixels.
struct GridView {
    double scale;
    QRectF seen;  // in canvas coordinates, with a canvas pixel more on every side
};
// Nothing where the painter turns, stretches one axis more than the other, or shifts by a
// part of a pixel, where cuts at whole device coordinates of the grid would not fall between
// the device's pixels. The device transform maps onto the image that the paint engine paints
// on, which for a widget is its window's, where the widget lies shifted by its place in the
// window and the pixels are the screen's; the widget itself is measured in logical pixels
// from its own corner.
std::optional<GridView> grid_view(QPainter& p) {
    const QTransform& t = p.deviceTransform();
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (t.type() > QTransform::TxScale || !target || target->devType() != QInternal::Image)
        return std::nullopt;
    const double scale = t.m11();
    if (scale <= 0 || t.m22() != scale) return std::nullopt;
    const double x = t.dx() - scale * kPixelCentre, y = t.dy() - scale * kPixelCentre;
    if (x != std::floor(x) || y != std::floor(y)) return std::nullopt;
    // An image's width and height are its pixels, whatever its device pixel ratio.
    return GridView{scale, QRectF(-t.dx() / scale - 1, -t.dy() / scale - 1,
                                  target->width() / scale + 2, target->height() / scale + 2)};
}

// Lines are filled as their bands rather than stroked with a pen: Qt cuts stroked lines
// to the clip before it strokes them, which moves their edges by a fraction of a pixel
// when only part of the canvas is repainted; a filled band looks the same however it is
// clipped.
void paint_line(QPainter& p, const canvas::ItemRef& item, const QRectF& clip, const QRect* shows) {
    if (item.outline == canvas::kNoColour || item.width <= 0) return;
    const QColor colour = to_qcolor(item.outline);
    // A repaint fills thousands of strokes, mostly of one colour, one after the other: a new
    // pen and brush for each would cost Qt an allocation and a change of its fill's state.
    if (p.pen().style() != Qt::NoPen) p.setPen(Qt::NoPen);
    if (p.brush().style() != Qt::SolidPattern || p.brush().color() != colour) p.setBrush(colour);
    auto band = [&](canvas::Point a, canvas::Point b) {
        const std::array<QPointF, 4> c = segment_band(a, b, item.width);
        const QPolygonF q({c[0], c[1], c[2], c[3]});
        return within_clip(q.boundingRect(), clip) ? q : cut_to(q, clip);
    };
    if (item.points.size() == 2) {
        const canvas::Point a = item.points[0], b = item.points[1];
        if (a == b) return;  // butt ends on a segment of no length draw nothing
        LineJoint joint(p, item, shows);
        const std::optional<GridView> view =
            long_band(a, b, std::abs(p.deviceTransform().m11())) ? grid_view(p) : std::nullopt;
        if (!view) {
            p.drawPolygon(band(a, b));
        } else {
            for (const QPolygonF& piece :
                 band_pieces(segment_band(a, b, item.width), view->seen, view->scale))
                p.drawPolygon(within_clip(piece.boundingRect(), clip) ? piece
                                                                      : cut_to(piece, clip));
        }
        joint.mend(colour);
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

}  // namespace

void paint_item(QPainter& p, const canvas::ItemRef& item, const QRectF& clip, const QRect* shows) {
    const canvas::Box b = item.reach();
    if (b.empty() || b.x1 < clip.left() || b.x0 > clip.right() || b.y1 < clip.top() ||
        b.y0 > clip.bottom()) {
        return;  // nothing of it can show
    }
    switch (item.kind) {
        case canvas::Kind::rectangle:
        case canvas::Kind::ellipse:
            paint_box_shape(p, item, clip);
            break;
        case canvas::Kind::line:
            paint_line(p, item, clip, shows);
            break;
        case canvas::Kind::text:
            paint_text(p, item);
            break;
    }
}

}  // namespace render
