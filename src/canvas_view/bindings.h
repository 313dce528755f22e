#pragma once

#include <functional>
#include <vector>

#include "canvas/geometry.h"

// Mouse bindings in canvas terms, with no toolkit: a view turns its toolkit's mouse events
// into PointerEvents in canvas coordinates and hands them to the bindings that want them.
namespace canvas_view {

// Mouse buttons as bits, so that a set of held buttons is a mask.
enum Button : unsigned { kLeft = 1, kMiddle = 2, kRight = 4 };

struct PointerEvent {
    enum class Type { press, motion, release };
    Type type = Type::motion;
    unsigned button = 0;  // the button pressed or released; 0 for a motion
    unsigned held = 0;    // the buttons held just before the event
    canvas::Point pos;    // in canvas coordinates
};

// Which events a binding wants. Modifier keys never matter.
//   press of a button:                        {press, button, 0}
//   motion while a button is held:            {motion, 0, button}
//   release of a button:                      {release, button, 0}
//   release of any button while one is held:  {release, 0, button}
struct Pattern {
    PointerEvent::Type type;
    unsigned button = 0;  // 0: any button
    unsigned held = 0;    // these buttons must be held before the event

    bool matches(const PointerEvent& e) const {
        return e.type == type && (button == 0 || e.button == button) && (e.held & held) == held;
    }
};

using Handler = std::function<void(const PointerEvent&)>;

// The bindings of one target (a window, say), run in the order they were made.
class Bindings {
  public:
    void bind(Pattern pattern, Handler handler) { list_.push_back({pattern, std::move(handler)}); }
    void fire(const PointerEvent& e) const {
        for (const auto& [pattern, handler] : list_) {
            if (pattern.matches(e)) handler(e);
        }
    }

  private:
    std::vector<std::pair<Pattern, Handler>> list_;
};

}  // namespace canvas_view
