#include <QColorDialog>

#include "platform/desktop.h"

namespace platform {
namespace {

class QtDesktop final : public Desktop {
  public:
    std::optional<std::string> choose_colour(QWidget* parent) override {
        const QColor c = QColorDialog::getColor(Qt::white, parent);
        // A cancelled chooser gives an invalid colour, whose name() still reads "#000000".
        if (!c.isValid()) return std::nullopt;
        return c.name(QColor::HexRgb).toStdString();
    }
};

}  // namespace

Desktop& qt_desktop() {
    static QtDesktop desktop;
    return desktop;
}

}  // namespace platform
