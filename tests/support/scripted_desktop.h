#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.h"

// A desktop whose dialogs answer from a script instead of a user.
class ScriptedDesktop : public platform::Desktop {
  public:
    // The colour chooser's answers, in order; nothing stands for a cancel.
    std::deque<std::optional<std::string>> colours;
    int colour_dialogs = 0;
    std::function<void()> while_choosing;  // runs while the chooser is "open"

    std::optional<std::string> choose_colour(QWidget*) override {
        ++colour_dialogs;
        if (while_choosing) while_choosing();
        if (colours.empty()) return std::nullopt;
        std::optional<std::string> c = colours.front();
        colours.pop_front();
        return c;
    }
};
