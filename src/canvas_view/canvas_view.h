#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/bindings.h"
#include "canvas_view/drag_layer.h"
#include "canvas_view/stale_tiles.h"

namespace canvas_view {

// The Qt widget that shows a drawing surface. It owns the surface, paints it over its
// background colour, and repaints only what each change of the surface touched.
//
// New items go on top, and the item being reshaped or the group being dragged has just
// been created or raised: the changes of a drawing happen at the top. So the view keeps
// what lies below the top items composed in an image, and a repaint copies from it and
// draws only the top items over it. Only when something below changes (an item that is
// not on top moves, or is raised out of it) is a region composed again from the surface.
// While a large group on top is dragged, it is drawn once into a layer that each repaint
// shifts (see DragLayer), and drawn item by item again once the drag rests.
//
// It also delivers mouse events, in canvas coordinates, first to the handlers bound to the
// tags of the item under the pointer, then to the bindings of the targets it was told of
// (its window's, typically). The item under the pointer is the topmost item within one
// pixel of it. While no button is held it follows the pointer; it is chosen at a press
// made with no other button held, before any handler of that press runs, and stays the
// same until the last button is up, wherever the pointer goes. A tag's handler runs only
// if that item carries the tag at the moment of the event.
class CanvasView : public QWidget, private canvas::SurfaceObserver {
  public:
    // What the repaints have cost since the view was made, for tests and benchmarks to
    // bound: how many times an item was painted, on the image below, the screen or a drag
    // layer, and how many pixels of the image below were composed again.
    struct Work {
        std::uint64_t items_painted = 0;
        std::uint64_t pixels_composed = 0;
    };

    // The background is a colour text of the surface ("white", "#rrggbb").
    explicit CanvasView(std::string_view background = "white", QWidget* parent = nullptr);
    ~CanvasView() override;

    canvas::Surface& surface() { return surface_; }
    const canvas::Surface& surface() const { return surface_; }
    QColor background() const { return background_; }

    void bind_tag(std::string tag, Pattern pattern, Handler handler);
    // Bindings that see every mouse event of the view after its tag bindings.
    void deliver_after(const Bindings* outer) { outer_.push_back(outer); }
    // Runs one event through the delivery above; the mouse event handlers come here.
    void dispatch(const PointerEvent& e);
    std::optional<canvas::ItemId> item_under_pointer() const { return current_; }

    // Whether a dragged group shows through its layer, and an end to that now rather than
    // when the drag has rested a moment.
    bool drag_layer_shown() const { return layer_.active(); }
    void settle_drag();

    const Work& work() const { return work_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void item_created(const canvas::ItemRef& item) override;
    void item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) override;
    void item_moved(const canvas::ItemRef& item, const canvas::Box& old_bounds, std::int64_t dx,
                    std::int64_t dy) override;
    void item_raised(const canvas::ItemRef& item, std::uint64_t old_order) override;
    void all_deleted() override;

    QRect pixels(const canvas::Box& paint_bounds) const;
    void damage(const QRect& r);
    void prepare_below();
    void compose_below(const QRegion& region);
    void draw_below(std::span<const canvas::ItemId> bottom_first);
    void fold_top();
    void sort_top();
    bool use_layer();
    bool start_layer();
    void drop_layer();

    void deliver(QMouseEvent* event, PointerEvent::Type type);

    struct TagBinding {
        std::string tag;
        Pattern pattern;
        Handler handler;
    };

    canvas::Surface surface_;
    QColor background_;

    // Every item below top_from_ in the stacking order, composed over the background,
    // except in its stale tiles.
    QImage below_;
    StaleTiles stale_;
    // Where a repaint draws the top items over a copy of the image below.
    QImage frame_;
    // The items from top_from_ up, drawn over below_ at every repaint.
    std::uint64_t top_from_ = 0;
    std::vector<canvas::ItemId> top_;
    bool top_sorted_ = true;
    // The top items while they are dragged, and the top items that moved since the last
    // paint.
    DragLayer layer_;
    std::vector<canvas::ItemId> moved_;
    QTimer rest_timer_;
    // What has been asked of Qt to repaint since the last paint, as one rectangle.
    QRect pending_;

    std::vector<TagBinding> tag_bindings_;
    std::vector<const Bindings*> outer_;
    std::optional<canvas::ItemId> current_;  // the item under the pointer
    Work work_;
};

}  // namespace canvas_view
