#include "canvas_view/canvas_view.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "canvas/colour.h"
#include "render/compositor.h"
#include "render/qt_conversions/colour.h"
#include "render/qt_conversions/fonts.h"

namespace canvas_view {
namespace {

// A pause this long after a paint of a drag is a rest: the group is drawn exactly again. It
// is longer than the gaps between the motions of a slow drag, and short enough that the
// exact drawing follows before the eye settles on the group.
constexpr int kRestMs = 150;
// Once the last button is up the drag has ended, and it rests this soon after: the paint of
// its last motion, which Qt holds back a few milliseconds after it is asked for, goes first,
// and the next press, which no hand gives this soon, finds the group already flattened
// instead of raising its own on top of it.
constexpr int kReleaseRestMs = 20;
// Composing what no paint shows is done in pieces that stop once they have taken this long:
// an event that comes meanwhile waits a quarter of a frame at most.
constexpr std::chrono::microseconds kPrepaintBudget{4000};

}  // namespace

CanvasView::CanvasView(std::string_view background, QWidget* parent)
    : QWidget(parent),
      surface_(render::measure_text),
      background_(
          render::to_qcolor(canvas::parse_colour(background).value_or(canvas::rgb(255, 255, 255)))),
      compositor_(std::make_unique<render::Compositor>(surface_, background_,
                                                       [this](const QRect& r) { update(r); })) {
    // Every pixel is painted by paintEvent, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_.set_observer(compositor_.get());
}

CanvasView::~CanvasView() {
    surface_.set_observer(nullptr);
}

void CanvasView::bind_tag(std::string tag, Pattern pattern, Handler handler) {
    tag_bindings_.push_back({std::move(tag), pattern, std::move(handler)});
}

void CanvasView::dispatch(const PointerEvent& e) {
    if (e.held == 0 && e.type != PointerEvent::Type::release) current_ = surface_.item_at(e.pos);
    if (current_) {
        for (const TagBinding& b : tag_bindings_) {
            if (b.pattern.matches(e) && surface_.has_tag(*current_, b.tag)) b.handler(e);
        }
    }
    for (const Bindings* outer : outer_)
        outer->fire(e);
}

namespace {

unsigned button_bit(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return kLeft;
        case Qt::MiddleButton:
            return kMiddle;
        case Qt::RightButton:
            return kRight;
        default:
            return 0;
    }
}

unsigned button_mask(Qt::MouseButtons buttons) {
    unsigned mask = 0;
    if (buttons & Qt::LeftButton) mask |= kLeft;
    if (buttons & Qt::MiddleButton) mask |= kMiddle;
    if (buttons & Qt::RightButton) mask |= kRight;
    return mask;
}

// The pixel under the pointer; far beyond any screen the position is held at the edge of
// the surface's coordinate range.
canvas::Coord canvas_coord(double v) {
    const double limit = double(canvas::kCoordLimit);
    return canvas::Coord(std::clamp(std::floor(v), -limit, limit));
}

}  // namespace

void CanvasView::deliver(QMouseEvent* event, PointerEvent::Type type) {
    PointerEvent e;
    e.type = type;
    e.button = button_bit(event->button());
    const unsigned now = button_mask(event->buttons());
    if (type == PointerEvent::Type::motion) {
        e.held = now;
    } else if (e.button == 0) {
        return;  // a button the program does not know, such as a side button
    } else {
        e.held = type == PointerEvent::Type::press ? now & ~e.button : now | e.button;
    }
    const QPointF p = event->position();
    e.pos = {canvas_coord(p.x()), canvas_coord(p.y())};
    event->accept();
    dispatch(e);
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    released_ = false;
    deliver(event, PointerEvent::Type::press);
}

// Qt reports the second press of a double click as a double click; it is a press all the same.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    released_ = false;
    deliver(event, PointerEvent::Type::press);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    deliver(event, PointerEvent::Type::motion);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    deliver(event, PointerEvent::Type::release);
    if (event->buttons() == Qt::NoButton) {
        released_ = true;
        rest_timer_.start(kReleaseRestMs, this);
    }
}

// The format of the widget's backing store, which the compositor's images take so that
// copying from them is a plain copy. The backing store is asked only while it paints: before
// the window has shown, it has no paint device yet. A resize repaints the whole widget, so
// the compositor learns of it here too.
QImage::Format CanvasView::paint_format() {
    if (QBackingStore* store = backingStore();
        store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image) {
        return static_cast<QImage*>(store->paintDevice())->format();
    }
    return QImage::Format_RGB32;
}

// Each paint of a drag puts the rest off again, unless the drag has ended.
void CanvasView::paintEvent(QPaintEvent* event) {
    compositor_->resize(size(), devicePixelRatioF(), paint_format());
    QPainter painter(this);
    compositor_->paint(painter, event->region());
    if (!released_ && compositor_->mode() == render::Compositor::Mode::dragging)
        rest_timer_.start(kRestMs, this);
    if (compositor_->damaged() && !prepaint_timer_.isActive()) prepaint_timer_.start(0, this);
}

void CanvasView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == prepaint_timer_.timerId()) {
        if (!compositor_->prepaint(kPrepaintBudget)) prepaint_timer_.stop();
        return;
    }
    if (event->timerId() != rest_timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    rest_timer_.stop();
    released_ = false;
    compositor_->drag_rested();
}

}  // namespace canvas_view
