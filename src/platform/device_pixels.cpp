#include "platform/device_pixels.h"

#include <QScreen>
#include <vector>

#include "platform/display.h"
#include "platform/wayland_outputs.h"

namespace platform {
namespace {

// On a Wayland desktop, the output's width in its own pixels over the screen's in Qt's. The
// screen is the output of its name, as Qt's Wayland platform names it; XWayland names its
// screens otherwise, and there the output is known only where there is one.
double ratio_of(const QScreen& screen) {
    const double drawn = screen.devicePixelRatio();
    if (!on_wayland_desktop() || screen.geometry().isEmpty()) return drawn;
    const std::vector<WaylandOutput> outputs = wayland_outputs();
    const WaylandOutput* shown = outputs.size() == 1 ? &outputs.front() : nullptr;
    for (const WaylandOutput& o : outputs) {
        if (o.name == screen.name()) shown = &o;
    }
    if (!shown) return drawn;
    return double(shown->pixels.width()) / screen.geometry().width();
}

}  // namespace

DevicePixels::DevicePixels(const QScreen& screen) : screen_(screen), ratio_(ratio_of(screen)) {}

QPoint DevicePixels::point(QPoint logical) const {
    const QPoint origin = screen_.geometry().topLeft();
    return origin + (logical - origin) * ratio_;
}

QSize DevicePixels::size(QSize logical) const {
    return (QSizeF(logical) * ratio_).toSize();
}

QRect DevicePixels::screen() const {
    const QRect g = screen_.geometry();
    return {g.topLeft(), size(g.size())};
}

}  // namespace platform
