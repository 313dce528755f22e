#pragma once

#include <QPoint>
#include <QRect>

class QScreen;

namespace platform {

// Qt places windows in device-independent pixels; a scaled display shows more pixels than
// that. A screen keeps its top-left corner where it lies in device pixels and scales what
// lies within it, so the two agree exactly where the display is not scaled.
QPoint to_device_pixels(const QScreen& screen, QPoint logical);
QRect device_geometry(const QScreen& screen);

}  // namespace platform
