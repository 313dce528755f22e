#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/surface.h"
#include "canvas_view/bindings.h"

namespace render {
class Compositor;
}

namespace canvas_view {

// The Qt widget that shows a drawing surface. It owns the surface, and its compositor paints
// it over the background colour, repainting only what each change of the surface touched.
// It tells the compositor when a drag has rested: once a paint through the drag layer is
// followed by a pause, or the last button has come up.
//
// It also delivers mouse events, in canvas coordinates, first to the handlers bound to the
// tags of the item under the pointer, then to the bindings of the targets it was told of
// (its window's, typically). The item under the pointer is the topmost item within one
// pixel of it. While no button is held it follows the pointer; it is chosen at a press
// made with no other button held, before any handler of that press runs, and stays the
// same until the last button is up, wherever the pointer goes. A tag's handler runs only
// if that item carries the tag at the moment of the event.
class CanvasView : public QWidget {
  public:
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

    // What paints the surface: what it has cost, its mode, and a rest now rather than when
    // the drag has paused a moment.
    render::Compositor& compositor() { return *compositor_; }
    const render::Compositor& compositor() const { return *compositor_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QImage::Format paint_format();
    void deliver(QMouseEvent* event, PointerEvent::Type type);

    struct TagBinding {
        std::string tag;
        Pattern pattern;
        Handler handler;
    };

    canvas::Surface surface_;
    QColor background_;
    std::unique_ptr<render::Compositor> compositor_;
    QBasicTimer rest_timer_;
    // Runs while the compositor holds damage that no paint has composed: a timer of no
    // interval fires whenever the event loop has nothing else to do.
    QBasicTimer prepaint_timer_;
    bool released_ = false;  // the last button came up, and the rest that follows is due

    std::vector<TagBinding> tag_bindings_;
    std::vector<const Bindings*> outer_;
    std::optional<canvas::ItemId> current_;  // the item under the pointer
};

}  // namespace canvas_view
