#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <string>

#include "platform/image_writer.h"

class QWidget;

// What the program asks of the desktop beyond its own window: the dialogs, the pictures of
// the screen and the image files. Behind this narrow seam so that tests can script a user's
// answers and a desktop's failures without a display.
namespace platform {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // The modal colour chooser, starting from its own default colour: "#rrggbb", or
    // nothing when cancelled.
    virtual std::optional<std::string> choose_colour(QWidget* parent) = 0;
    // The modal save-file dialog with one file-type filter ("label (pattern)"), in its own
    // default folder, with no name and no default extension. It asks by itself before an
    // existing file is replaced. The chosen path, or the empty text when cancelled.
    virtual QString choose_save_path(QWidget* parent, const QString& title,
                                     const QString& filter) = 0;
    // A short modal message, with a single button that closes it. A word too long for a
    // line, such as a long file path, wraps within the screen.
    virtual void show_message(QWidget* parent, const QString& title, const QString& text) = 0;
    // See platform/capture.h and platform/image_writer.h.
    virtual QImage grab_screen(const QWidget& window, const QRect& box) = 0;
    virtual QImage render_window(QWidget& window, const QRect& box) = 0;
    virtual std::optional<WriteFailure> write_image(const QImage& image, const QString& path) = 0;
};

// The real desktop, through Qt.
Desktop& qt_desktop();

}  // namespace platform
