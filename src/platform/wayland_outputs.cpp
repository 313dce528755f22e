/*
 * Asks the compositor, over a connection that lives for one call, which outputs it has, and
 * returns the name and current size of those that report one. The registry's listener binds each
 * wl_output and gives it a listener of its own, whose events fill the matching Output through the
 * data pointer. These callbacks run only inside the two round trips, on the caller's thread.
 */
#include "platform/wayland_outputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {
namespace {

struct Output {
    wl_output* proxy = nullptr;
    WaylandOutput described;
    bool turned = false;  // shown a quarter turn from its modes
};

// The listeners keep each Output's address, so each has its own allocation, which stays put when
// the vector grows.
struct Outputs {
    std::vector<std::unique_ptr<Output>> found;
};

void on_geometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                 const char*, int32_t transform) {
    auto* o = static_cast<Output*>(data);
    // The odd transforms turn by 90 or 270 degrees, flipped or not.
    o->turned = transform & 1;
}

// An output may announce several modes; without a current one, its size stays empty and it is left
// out of the result.
void on_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->described.pixels = {width, height};
}

// libwayland aborts on an event whose handler is null, so ignored events need empty ones.
void on_done(void*, wl_output*) {}
void on_scale(void*, wl_output*, int32_t) {}

void on_name(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->described.name = QString::fromUtf8(name);
}

void on_description(void*, wl_output*, const char*) {}

const wl_output_listener kOutput = {on_geometry, on_mode, on_done,
                                    on_scale,    on_name, on_description};

void on_global(void* data, wl_registry* registry, uint32_t id, const char* interface,
               uint32_t version) {
    if (std::strcmp(interface, wl_output_interface.name) != 0) return;
    auto* outputs = static_cast<Outputs*>(data);
    auto o = std::make_unique<Output>();
    // Version 4 names the output; the earlier ones say all else that is read here.
    const uint32_t asked = std::min<uint32_t>(version, WL_OUTPUT_NAME_SINCE_VERSION);
    o->proxy = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, asked));
    wl_output_add_listener(o->proxy, &kOutput, o.get());
    outputs->found.push_back(std::move(o));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {on_global, on_global_remove};

}  // namespace

std::vector<WaylandOutput> wayland_outputs() {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), wl_display_disconnect);
    if (!display) return {};
    Outputs outputs;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &kRegistry, &outputs);
    // The first round trip brings the globals, the second what each output says of itself.
    const bool answered =
        wl_display_roundtrip(display.get()) >= 0 && wl_display_roundtrip(display.get()) >= 0;
    std::vector<WaylandOutput> out;
    for (const auto& o : outputs.found) {
        // After a failed round trip nothing is returned, but the loop still frees each proxy.
        if (answered && !o->described.pixels.isEmpty()) {
            out.push_back(o->described);
            // Turned only now, so the order of the geometry and mode events does not matter:
            // 1920x1080 under transform 1 becomes 1080x1920.
            if (o->turned) out.back().pixels.transpose();
        }
        wl_output_destroy(o->proxy);
    }
    // Proxies go before their connection, which `display` closes on return.
    wl_registry_destroy(registry);
    return out;
}

}  // namespace platform
