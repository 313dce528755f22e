#pragma once

#include <optional>
#include <string>

class QWidget;

// What the program asks of the desktop beyond its own window: the dialogs. Behind this
// narrow seam so that tests can script a picked or cancelled colour without a display.
namespace platform {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // The modal colour chooser, starting from its own default colour: "#rrggbb", or
    // nothing when cancelled.
    virtual std::optional<std::string> choose_colour(QWidget* parent) = 0;
};

// The real desktop, through Qt's own dialogs.
Desktop& qt_desktop();

}  // namespace platform
