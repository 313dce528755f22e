#include "render/layers/drag_layer.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "render/occlusion/occlusion_map.h"
#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/compose.h"

namespace render {

std::size_t DragLayer::draw(const std::vector<canvas::ItemRef>& bottom_first, const QRect& area,
                            const QRectF& clip, int ratio) {
    image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image where memory runs out, which the paint would write through.
    if (!area.isEmpty() && image_.isNull()) throw std::bad_alloc();
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::transparent);
    area_ = area;
    ratio_ = ratio;
    ids_.clear();
    for (const canvas::ItemRef& item : bottom_first)
        ids_.push_back(item.id);
    // A group of a thousand strokes, as a press deep in a pile picks, takes one thread
    // several times as long to cull and draw as the threads of a repaint, each on a strip.
    const std::size_t painted =
        paint_items(image_, bottom_first, image_.rect(), clip, area.topLeft(), true);
    std::sort(ids_.begin(), ids_.end());
    shifts_.assign(ids_.size(), {});
    return painted;
}

void DragLayer::occlude(OcclusionMap& over) const {
    const std::optional<QPoint> at = place();
    if (!at) return;
    const QRect placed(*at, image_.size());
    const QRect rows = placed & over.bounds();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y - at->y()));
        for (int x = rows.left(); x <= rows.right();) {
            // A pixel less than fully opaque lets what lies below show. With the image at x =
            // -128, canvas pixel 0 reads line[128].
            if (qAlpha(line[x - at->x()]) != 255) {
                ++x;
                continue;
            }
            const int from = x;
            while (x <= rows.right() && qAlpha(line[x - at->x()]) == 255)
                ++x;
            over.occlude(y, from, x);
        }
    }
}

void DragLayer::clear() {
    image_ = QImage();
    ids_.clear();
    shifts_.clear();
}

bool DragLayer::holds(canvas::ItemId id) const {
    return std::binary_search(ids_.begin(), ids_.end(), id);
}

void DragLayer::moved(canvas::ItemId id, std::int64_t dx, std::int64_t dy) {
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return;
    Shift& s = shifts_[std::size_t(it - ids_.begin())];
    s.dx += dx;
    s.dy += dy;
}

std::optional<QPoint> DragLayer::place() const {
    if (!active() || shifts_.empty()) return std::nullopt;
    const Shift s = shifts_.front();
    if (std::abs(s.dx) > kMargin || std::abs(s.dy) > kMargin) return std::nullopt;
    if (!std::all_of(shifts_.begin(), shifts_.end(), [&](const Shift& o) { return o == s; }))
        return std::nullopt;
    return area_.topLeft() + QPoint(int(s.dx), int(s.dy)) * ratio_;
}

}  // namespace render
