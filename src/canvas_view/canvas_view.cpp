#include "canvas_view/canvas_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "canvas/colour.h"
#include "canvas_view/qt_style.h"
#include "canvas_view/renderer.h"

namespace canvas_view {

CanvasView::CanvasView(std::string_view background, QWidget* parent)
    : QWidget(parent),
      surface_(measure_text),
      background_(to_qcolor(canvas::parse_colour(background).value_or(canvas::rgb(255, 255, 255)))) {
    // Every pixel is painted by paintEvent, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_.set_observer(this);
}

CanvasView::~CanvasView() { surface_.set_observer(nullptr); }

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& r : event->region()) paint_region(painter, surface_, r, background_);
}

void CanvasView::damage(const canvas::Box& paint_bounds) {
    const QRect r = device_rect(paint_bounds, rect());
    if (!r.isEmpty()) update(r);
}

void CanvasView::item_created(const canvas::ItemRef& item) { damage(item.paint_bounds()); }

void CanvasView::item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) {
    damage(old_bounds);
    damage(item.paint_bounds());
}

void CanvasView::item_raised(const canvas::ItemRef& item) { damage(item.paint_bounds()); }

void CanvasView::all_deleted() { update(); }

}  // namespace canvas_view
