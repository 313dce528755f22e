#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/program.h"
#include "test_support/scripted_desktop.h"
#include "test_support/widget_mouse.h"

class QAction;

// Random hands on the real program: a decoder turns bytes into the steps a user could make
// (presses, motions and releases of the three buttons in any interleaving, double clicks,
// positions anywhere up to a million pixels off the canvas, and menu commands between and
// during gestures), and a driver plays them through the same event path as a mouse, then
// checks what must always hold. The storm test feeds it from a seeded generator, the
// fuzzer from its own inputs.
namespace storm {

struct Step {
    enum class Kind { button, move, double_click, command };
    Kind kind = Kind::move;
    gestures::Button button = gestures::left;
    gestures::Point at{0, 0};
    int command = 0;                    // an index into the menu's commands
    std::optional<std::string> colour;  // the chooser's answer for "Couleurs"
};

// Reads one step from the front of the bytes and drops what it used; missing bytes read
// as zero, so any input decodes.
Step decode(std::span<const std::uint8_t>& bytes);

class Driver {
  public:
    Driver();
    ~Driver();

    // Plays the step. A button step presses the button if it is up and releases it if it
    // is down, as a real mouse can only do.
    void play(const Step& s);
    // Fails with a message when something that must hold does not; empty when all holds.
    std::string check(const gestures::Point& probe);
    // Whether what the window shows equals a fresh paint of the whole surface.
    std::string check_image();
    std::size_t items() const;

  private:
    ScriptedDesktop desktop_;
    program program_{&desktop_};
    WidgetMouse mouse_;
    std::vector<QAction*> commands_;  // the menu's actions, by the decoder's command index
    canvas::ItemId first_seen_ = 1;   // no identifier below this may ever come back
    bool played_ = false;             // a step was played since the last check
};

}  // namespace storm
