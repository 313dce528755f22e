#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/capture.h"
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

    // A desktop's own dialog stands in where its platform theme offers one.
    QString choose_save_path(QWidget* parent, const QString& title,
                             const QString& filter) override {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles().value(0);
    }

    void show_message(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }

    QImage grab_screen(const QRect& box) override { return platform::grab_screen(box); }
    QImage render_window(QWidget& window, const QRect& box) override {
        return platform::render_window(window, box);
    }
    std::optional<WriteFailure> write_image(const QImage& image, const QString& path) override {
        return platform::write_image(image, path);
    }
};

}  // namespace

Desktop& qt_desktop() {
    static QtDesktop desktop;
    return desktop;
}

}  // namespace platform
