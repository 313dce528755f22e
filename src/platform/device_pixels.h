#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;

namespace platform {

// The screen's own pixels, the ones that its pictures have. Qt places windows in
// device-independent pixels, and a scaled display shows more pixels than that: as many more
// as Qt's device pixel ratio says, but on a Wayland desktop scaled by a fraction, which Qt
// 6.4 draws at the next whole scale, as many as the compositor's output has. A screen keeps
// its top-left corner where it lies in device pixels and scales what lies within it, so the
// two agree exactly where the display is not scaled.
class DevicePixels {
  public:
    // Asks the display how the screen is scaled, once for the object's life.
    explicit DevicePixels(const QScreen& screen);

    double ratio() const { return ratio_; }
    QPoint point(QPoint logical) const;
    QSize size(QSize logical) const;
    // The screen's geometry.
    QRect screen() const;

  private:
    const QScreen& screen_;
    double ratio_;
};

}  // namespace platform
