/*
 * Keeps a per-thread stack of the clips set through DeviceClip, in device pixels, pushed on
 * construction and erased on destruction, so that a painter's newest live entry answers for it.
 */
#include "render/raster/device_clip.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace render {
namespace {

struct Held {
    const QPainter* painter;
    std::optional<QRegion> device;  // none where the clip is not known
};

// A painter paints on the thread that made it, so each thread keeps its own.
thread_local std::vector<Held> held;

// Searches from the newest, so nested clips on one painter give the innermost; the pointer holds
// only until `held` changes.
const Held* find(const QPainter& painter) {
    const auto it = std::find_if(held.rbegin(), held.rend(),
                                 [&](const Held& h) { return h.painter == &painter; });
    return it == held.rend() ? nullptr : &*it;
}

}  // namespace

DeviceClip::DeviceClip(QPainter& painter, const QRegion& region, Qt::ClipOperation op)
    : painter_(&painter) {
    std::optional<QRegion> device = painter.deviceTransform().map(region);
    if (op == Qt::IntersectClip && painter.hasClipping()) {
        const Held* before = find(painter);
        if (before && before->device) {
            *device &= *before->device;
        } else {
            // The clip being narrowed is itself unknown, so the intersection is too.
            device.reset();
        }
    }
    painter.setClipRegion(region, op);
    held.push_back({painter_, std::move(device)});
}

DeviceClip::~DeviceClip() {
    const auto it = std::find_if(held.rbegin(), held.rend(),
                                 [&](const Held& h) { return h.painter == painter_; });
    // A reverse iterator's base() is one element past it, so the next one's base() is the element
    // itself.
    if (it != held.rend()) held.erase(std::next(it).base());
}

const QRegion* DeviceClip::of(const QPainter& painter) {
    const Held* h = find(painter);
    return h && h->device ? &*h->device : nullptr;
}

}  // namespace render
