#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/surface.h"
#include "render/work.h"

namespace render {

struct CulledOverlay;
class DamageTiles;
class DragLayer;
class OcclusionMap;
class PixelMask;

// Keeps what a widget shows of a surface up to date, repainting only what each change of
// the surface touched, at a cost that follows what shows rather than how much lies below.
//
// New items go on top, and the item being reshaped or the group being dragged has just
// been created or raised: the changes of a drawing happen at the top. So the compositor
// keeps the base, an image of all that lies below the top items, and a paint copies from
// it and draws only the overlay, the top items, over it. Only where something in the base
// changes (an item that is not on top moves, or is raised out of it) is the base damaged,
// pixel by pixel along what the item covered, and composed again from the surface where a
// paint shows it, or in the idle time before (see prepaint). While a large group on top is
// dragged, it is drawn once into a layer that each paint shifts (see DragLayer), and what
// the idle time left of all that it hid is composed then; once the drag rests the overlay
// is flattened, drawn item by item into the base, where it most likely stays.
//
// The base, its damage and every occlusion map are kept in the screen's device pixels, at
// whatever ratio of them to the widget's logical pixels the screen has: a paint's logical
// region is mapped to them once, as Qt maps the paint's clip, so that a paint on a screen
// scaled by 2 costs what its four times as many pixels cost, and no more.
//
// It learns what changed as the surface's observer; the widget tells it its size, hands it
// each paint, and tells it when a drag has rested. It needs no event loop.
class Compositor : public canvas::SurfaceObserver {
  public:
    // What the overlay is at the moment:
    //   live:     its items, if any, are drawn one by one over the base at every paint;
    //   dragging: they move, and are drawn from a drag layer that each paint shifts;
    //   rested:   the overlay is empty, as the group of the drag that rested was flattened
    //             into the base, from which it comes back should it move on.
    enum class Mode { live, dragging, rested };

    // `repaint` asks the widget for a paint of a rectangle of its pixels.
    Compositor(canvas::Surface& surface, QColor background,
               std::function<void(const QRect&)> repaint);
    ~Compositor() override;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The widget's size in logical pixels, the screen's pixel ratio and the format the
    // widget paints in; any change of them starts the base afresh.
    void resize(QSize size, qreal ratio, QImage::Format screen_format);
    // Paints the region of the widget, in its logical pixels, onto the widget's painter as
    // it was begun for the paint event. The painter is left with the paint's settings, to
    // be ended: saving and restoring its state would take some 3 % of a freehand motion.
    void paint(QPainter& screen, const QRegion& region);
    // The drag has rested, or ended: a dragged group is drawn exactly again, from the
    // surface, and flattened into the base, as is a large group raised and left in place.
    // The widget calls this once a paint while dragging is followed by a pause, and when
    // the last button comes up; tests call it at once.
    void drag_rested();

    // Whether the base holds damage that no paint has composed, as all that a raised group
    // hides until its drag uncovers it.
    bool damaged() const;
    // Composes that damage a few tiles at a time until `budget` is spent, and gives whether
    // any is left. The widget calls it while no event waits, so that the drag that follows a
    // press finds what the group hid composed already, as do the motions that uncover it.
    bool prepaint(std::chrono::microseconds budget);

    Mode mode() const;
    // What paints have cost, and what prepaint has.
    const Work& work() const { return work_; }
    const Work& idle_work() const { return idle_work_; }
    // What is wrong with the compositor's state, for tests to call after every step; empty
    // when all holds. It walks every item, so it is for tests alone.
    std::string invariant_violations() const;

    void item_created(const canvas::ItemRef& item) override;
    void item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) override;
    void item_moved(const canvas::ItemRef& item, const canvas::Box& old_bounds, std::int64_t dx,
                    std::int64_t dy) override;
    void item_raised(const canvas::ItemRef& item, std::uint64_t old_order) override;
    void all_deleted() override;

  private:
    // The rectangle of the widget's logical pixels that paint inside the box can change, for
    // a repaint, and the base's device pixels that it can change.
    QRect on_screen(const canvas::Box& paint_bounds) const;
    QRect pixels(const canvas::Box& paint_bounds) const;
    QRectF clip() const;
    // Draws the rectangle of the image's pixels at the point, in the screen's device pixels.
    static void draw_device_pixels(QPainter& screen, QPoint at, const QImage& image,
                                   const QRect& from);
    void ask_repaint(const QRect& r);
    void compose_base(const QRegion& region);
    // Only the pixels of `only` in the regions.
    void compose_base(std::span<const QRegion> regions, const PixelMask& only);
    // With the overlay culled strip by strip, its maps say what it occludes.
    void compose_damage(const QRegion& region, bool layer,
                        std::span<const canvas::ItemRef> bottom_first_overlay,
                        const CulledOverlay* culled = nullptr);
    void draw_into_base(std::span<const canvas::ItemId> bottom_first);
    // Draws a new item over the base into the frame and shows it from there, when the paint
    // of the device pixels covers all that the item covers; false when it does not.
    bool paint_fresh(QPainter& screen, const canvas::ItemRef& item, const QRegion& device);
    // Whether the paint of the device pixels covers all that the new item covers, as
    // paint_fresh needs.
    bool fresh_fits(const canvas::ItemRef& item, const QRegion& device) const;
    void flatten_overlay();
    void sort_overlay();
    bool use_layer();
    bool start_layer();
    void drop_layer();
    void lift_rested(const canvas::ItemRef& moving, std::int64_t dx, std::int64_t dy);
    // Marks the base damaged where the raised items lay. An item among them that has just
    // changed is marked where its old bounds were, as its shape there is gone; identifiers
    // start at 1, so 0 stands for none.
    void mark_raised(canvas::ItemId changed = 0, const QRect& was = {});

    canvas::Surface& surface_;
    QColor background_;
    std::function<void(const QRect&)> repaint_;
    QRect canvas_;  // the widget's logical pixels
    // The base's pixels, and how many of them lie across each of the canvas's: the base's own
    // rectangle and ratio, kept here as Qt gives those through calls, and every change of an
    // item asks for them.
    QRect device_;
    qreal ratio_ = 1;

    // Every item below overlay_from_ in the stacking order, composed over the background,
    // except at its damaged pixels.
    QImage base_;
    std::unique_ptr<DamageTiles> damage_;
    // Where a paint draws the overlay over a copy of the base.
    QImage frame_;
    // A new item's first paint draws it into the frame, over a copy of the base, and the
    // screen takes its pixels from there. Until the frame is drawn on again, or any item
    // changes (which is all that changes the base there), or the images are made anew,
    // those pixels are what drawing it into the base would give: the next item's creation
    // copies them in, so that a freehand segment is drawn once rather than once on the
    // screen and once more into the base. Identifiers start at 1, so 0 stands for none.
    canvas::ItemId fresh_ = 0;   // created, and neither changed nor painted since
    canvas::ItemId framed_ = 0;  // drawn into the frame over the base, on framed_pixels_
    QRect framed_pixels_;
    // The items from overlay_from_ up, drawn over the base at every paint.
    std::uint64_t overlay_from_ = 0;
    std::vector<canvas::ItemId> overlay_;
    bool overlay_sorted_ = true;
    // The overlay while it is dragged, and the overlay's items that moved since the last
    // paint.
    std::unique_ptr<DragLayer> layer_;
    std::vector<canvas::ItemId> moved_;
    // Items raised out of the base since the last paint or other change, whose places there
    // are yet to be marked damaged: a press raises its whole group before anything reads the
    // damage, and the group's runs are walked at once on the strip pool.
    std::vector<canvas::ItemId> unmarked_;
    // The group that was flattened into the base when its drag rested, and where it began
    // in the stacking order.
    std::vector<canvas::ItemId> rested_;
    std::uint64_t rested_from_ = 0;
    // What has been asked of the widget to repaint since the last paint, as one rectangle.
    QRect pending_;
    Work work_, idle_work_;
};

}  // namespace render
