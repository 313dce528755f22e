#include "bench/peers/scene_peer.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "canvas/surface.h"
#include "render/qt_conversions/fonts.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"

namespace bench {

// One item of the drawing. Its coordinates are those it was created with, in its own
// coordinates; moving it moves its position, as QGraphicsItem::moveBy does. Like Qt's own
// items it works its shape out when asked rather than keeping a path per item.
class BandItem : public QGraphicsItem {
  public:
    BandItem(const MixItem& s, Index index)
        : index_(index),
          kind_(s.kind),
          width_(std::uint16_t(s.width)),
          outline_(s.outline),
          fill_(s.fill) {
        p_[0] = s.a;
        p_[1] = s.b;
        if (kind_ == canvas::Kind::rectangle || kind_ == canvas::Kind::ellipse) {
            std::tie(p_[0], p_[1]) = canvas::ordered_corners(s.a, s.b);
        }
        if (kind_ == canvas::Kind::text) {
            text_ = std::make_unique<Text>(Text{s.text, render::measure_text(s.text, kTextFont)});
        }
    }

    Index index() const { return index_; }
    bool in_group = false;

    // The rectangle tool's motion: no fill, width 3, a new box.
    void reshape(canvas::Point a, canvas::Point b) {
        prepareGeometryChange();
        fill_ = canvas::kNoColour;
        width_ = 3;
        std::tie(p_[0], p_[1]) = canvas::ordered_corners(a, b);
        update();
    }

    canvas::ItemRef ref() const {
        canvas::ItemRef r;
        r.kind = kind_;
        r.points = {p_, kind_ == canvas::Kind::text ? 1u : 2u};
        r.outline = outline_;
        r.fill = fill_;
        r.width = width_;
        if (text_) {
            r.font = kTextFont;
            r.text = text_->text;
            r.extents = text_->extents;
        }
        return r;
    }

    // Paint may reach a pixel beyond the drawn area where antialiasing blends its edge.
    QRectF boundingRect() const override {
        const canvas::Box b = ref().paint_bounds();
        if (b.empty()) return {};
        return QRectF(QPointF(b.x0 - 1, b.y0 - 1), QPointF(b.x1 + 1, b.y1 + 1));
    }

    QPainterPath shape() const override {
        QPainterPath path;
        const canvas::ItemRef r = ref();
        const canvas::Shape s = r.shape();
        const double h = s.width / 2;
        const canvas::Point a = p_[0], b = p_[1];
        switch (kind_) {
            case canvas::Kind::line: {
                const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
                const double length = std::hypot(dx, dy);
                if (length == 0 || h <= 0) return path;
                const double nx = -dy / length * h, ny = dx / length * h;
                path.moveTo(a.x + nx, a.y + ny);
                path.lineTo(b.x + nx, b.y + ny);
                path.lineTo(b.x - nx, b.y - ny);
                path.lineTo(a.x - nx, a.y - ny);
                path.closeSubpath();
                return path;
            }
            case canvas::Kind::rectangle:
            case canvas::Kind::ellipse: {
                if (!s.filled && h <= 0) return path;
                const QRectF outer(QPointF(a.x - h, a.y - h), QPointF(b.x + h, b.y + h));
                const QRectF inner(QPointF(a.x + h, a.y + h), QPointF(b.x - h, b.y - h));
                const bool hole = !s.filled && inner.width() > 0 && inner.height() > 0;
                path.setFillRule(Qt::OddEvenFill);
                if (kind_ == canvas::Kind::rectangle) {
                    path.addRect(outer);
                    if (hole) path.addRect(inner);
                } else {
                    path.addEllipse(outer);
                    if (hole) path.addEllipse(inner);
                }
                return path;
            }
            case canvas::Kind::text: {
                const double w = r.extents.width / 2, th = r.extents.height / 2;
                if (w <= 0 || th <= 0) return path;
                path.addRect(QRectF(QPointF(a.x - w, a.y - th), QPointF(a.x + w, a.y + th)));
                return path;
            }
        }
        return path;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->translate(render::kPixelCentre, render::kPixelCentre);
        // Items are drawn as far as the canvas's area can show them, as Pintavo draws them.
        static const QRectF clip = render::clip_area(QRect(0, 0, kAreaWidth, kAreaHeight));
        render::paint_item(*painter, ref(), clip);
        painter->translate(-render::kPixelCentre, -render::kPixelCentre);
    }

  private:
    struct Text {
        std::string text;
        canvas::TextExtents extents;
    };

    canvas::Point p_[2];
    Index index_;
    canvas::Kind kind_;
    std::uint16_t width_;
    canvas::Colour outline_, fill_;
    std::unique_ptr<Text> text_;
};

ScenePeer::ScenePeer(Build how) : how_(how), view_(&scene_) {
    scene_.setBackgroundBrush(Qt::white);
    if (how_ == Build::fixed_rect) scene_.setSceneRect(0, 0, kAreaWidth, kAreaHeight);
    // The view shows the canvas's area with scene coordinates as pixels, whatever the
    // scene rect has grown to, and paints as Pintavo's view does.
    view_.setSceneRect(0, 0, kAreaWidth, kAreaHeight);
    view_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_.setFrameShape(QFrame::NoFrame);
    view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setRenderHint(QPainter::Antialiasing);
}

ScenePeer::~ScenePeer() {
    view_.setScene(nullptr);
}

std::string ScenePeer::name() const {
    return how_ == Build::grown ? "scene_grown" : "scene_bulk";
}

BandItem* ScenePeer::create(const MixItem& s) {
    auto* item = new BandItem(s, Index(items_.size()));
    item->setZValue(next_z_++);
    items_.push_back(item);
    return item;
}

void ScenePeer::build(const std::vector<MixItem>& mix) {
    items_.reserve(items_.size() + mix.size());
    std::size_t next_look = 1;
    for (const MixItem& s : mix) {
        BandItem* item = create(s);
        scene_.addItem(item);
        // A drawing that grows on screen is looked at while it grows: every repaint asks
        // the index what to draw, which brings it up to date, so its first build sees only
        // the first items. Looking at doubling sizes gives an index as slow to query as
        // looking after every item would, without the build's quadratic cost.
        if (how_ == Build::grown && items_.size() == next_look) {
            scene_.items(item->sceneBoundingRect());
            next_look *= 2;
        }
    }
    // The first look builds a bulk-built scene's index, counted with the build.
    scene_.items(QRectF(0, 0, 1, 1));
}

void ScenePeer::add(const MixItem& s) {
    scene_.addItem(create(s));
}

void ScenePeer::reshape_last(canvas::Point a, canvas::Point b) {
    items_.back()->reshape(a, b);
}

std::optional<Index> ScenePeer::item_at(canvas::Point p) {
    // Within one pixel of the point: the disc of radius 1 around it.
    QPainterPath disc;
    disc.addEllipse(QPointF(p.x, p.y), 1, 1);
    const QList<QGraphicsItem*> hits =
        scene_.items(disc, Qt::IntersectsItemShape, Qt::DescendingOrder);
    if (hits.isEmpty()) return std::nullopt;
    return static_cast<BandItem*>(hits.front())->index();
}

void ScenePeer::join_group(BandItem* item) {
    if (item->in_group) return;
    item->in_group = true;
    group_.push_back(item);
}

void ScenePeer::tag_overlapping(const canvas::Box& box) {
    const QRectF r(QPointF(box.x0, box.y0), QPointF(box.x1, box.y1));
    for (QGraphicsItem* item : scene_.items(r, Qt::IntersectsItemShape))
        join_group(static_cast<BandItem*>(item));
}

void ScenePeer::tag(Index item) {
    join_group(items_[item]);
}

std::vector<Index> ScenePeer::tagged() const {
    std::vector<Index> out;
    for (const BandItem* item : group_)
        out.push_back(item->index());
    std::sort(out.begin(), out.end());
    return out;
}

void ScenePeer::raise_tagged() {
    std::sort(group_.begin(), group_.end(),
              [](const BandItem* a, const BandItem* b) { return a->zValue() < b->zValue(); });
    for (BandItem* item : group_)
        item->setZValue(next_z_++);
}

void ScenePeer::move_tagged(int dx, int dy) {
    for (BandItem* item : group_)
        item->moveBy(dx, dy);
}

void ScenePeer::untag() {
    for (BandItem* item : group_)
        item->in_group = false;
    group_.clear();
}

void ScenePeer::delete_all() {
    group_.clear();
    items_.clear();
    scene_.clear();
}

bool ScenePeer::render(QImage& image) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, image.width(), image.height());
    scene_.render(&painter, area, area);
    return true;
}

}  // namespace bench
