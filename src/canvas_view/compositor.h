#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/drag_layer.h"
#include "canvas_view/stale_tiles.h"

namespace canvas_view {

// Keeps what a widget shows of a surface up to date, repainting only what each change of
// the surface touched, at a cost that follows what shows rather than how much lies below.
//
// New items go on top, and the item being reshaped or the group being dragged has just
// been created or raised: the changes of a drawing happen at the top. So the compositor
// keeps what lies below the top items composed in an image, and a paint copies from it and
// draws only the top items over it. Only where something below changes (an item that is
// not on top moves, or is raised out of it) is the image composed again from the surface,
// pixel by pixel along what the item covered, and only where a paint shows it. While a large
// group on top is dragged, it is drawn once into a layer that each paint shifts (see
// DragLayer), and all that it hid is composed then; once the drag rests it is drawn item by
// item into the image below, where it most likely stays.
//
// It learns what changed as the surface's observer; the widget tells it its size and hands
// it each paint.
class Compositor : public canvas::SurfaceObserver {
  public:
    // What the paints have cost since the compositor was made, for tests and benchmarks to
    // bound: how many times an item was painted, on the image below, the screen or a drag
    // layer, and how many pixels of the image below were composed again.
    struct Work {
        std::uint64_t items_painted = 0;
        std::uint64_t pixels_composed = 0;
    };

    // `repaint` asks the widget for a paint of a rectangle of its pixels.
    Compositor(const canvas::Surface& surface, QColor background,
               std::function<void(const QRect&)> repaint);
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The widget's size in logical pixels, the screen's pixel ratio and the format the
    // widget paints in; any change of them starts the image below afresh.
    void resize(QSize size, qreal ratio, QImage::Format format);
    // Paints the region of the widget, in its logical pixels, onto the widget's painter.
    void paint(QPainter& screen, const QRegion& region);

    // Whether a dragged group shows through its layer, and an end to that now rather than
    // when the drag has rested a moment.
    bool drag_layer_shown() const { return layer_.active(); }
    void settle_drag();

    const Work& work() const { return work_; }

    void item_created(const canvas::ItemRef& item) override;
    void item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) override;
    void item_moved(const canvas::ItemRef& item, const canvas::Box& old_bounds, std::int64_t dx,
                    std::int64_t dy) override;
    void item_raised(const canvas::ItemRef& item, std::uint64_t old_order) override;
    void all_deleted() override;

  private:
    QRect pixels(const canvas::Box& paint_bounds) const;
    QRectF reach() const;
    void damage(const QRect& r);
    void compose_below(const QRegion& region, const PixelMask* only);
    void compose_stale(const QRegion& region, bool layer,
                       std::span<const canvas::ItemRef> bottom_first_top);
    void draw_below(std::span<const canvas::ItemId> bottom_first);
    void fold_top();
    void sort_top();
    bool use_layer();
    bool start_layer();
    void drop_layer();
    void rest();
    void unfold(const canvas::ItemRef& moving, std::int64_t dx, std::int64_t dy);

    const canvas::Surface& surface_;
    QColor background_;
    std::function<void(const QRect&)> repaint_;
    QRect canvas_;  // the widget's pixels

    // Every item below top_from_ in the stacking order, composed over the background,
    // except at its stale pixels.
    QImage below_;
    StaleTiles stale_;
    // Where a paint draws the top items over a copy of the image below.
    QImage frame_;
    // The items from top_from_ up, drawn over below_ at every paint.
    std::uint64_t top_from_ = 0;
    std::vector<canvas::ItemId> top_;
    bool top_sorted_ = true;
    // The top items while they are dragged, and the top items that moved since the last
    // paint.
    DragLayer layer_;
    std::vector<canvas::ItemId> moved_;
    // The group that went into the image below when its drag rested, and where it began in
    // the stacking order.
    std::vector<canvas::ItemId> folded_;
    std::uint64_t folded_from_ = 0;
    QTimer rest_timer_;
    // What has been asked of the widget to repaint since the last paint, as one rectangle.
    QRect pending_;
    Work work_;
};

}  // namespace canvas_view
