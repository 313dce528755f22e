#pragma once

#include <QColor>
#include <QWidget>
#include <string_view>

#include "canvas/surface.h"

namespace canvas_view {

// The Qt widget that shows a drawing surface. It owns the surface, paints it over its
// background colour, and repaints only what each change of the surface touched.
class CanvasView : public QWidget, private canvas::SurfaceObserver {
public:
    // The background is a colour text of the surface ("white", "#rrggbb").
    explicit CanvasView(std::string_view background = "white", QWidget* parent = nullptr);
    ~CanvasView() override;

    canvas::Surface& surface() { return surface_; }
    const canvas::Surface& surface() const { return surface_; }
    QColor background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void item_created(const canvas::ItemRef& item) override;
    void item_changed(const canvas::ItemRef& item, const canvas::Box& old_bounds) override;
    void item_raised(const canvas::ItemRef& item) override;
    void all_deleted() override;
    void damage(const canvas::Box& paint_bounds);

    canvas::Surface surface_;
    QColor background_;
};

}  // namespace canvas_view
