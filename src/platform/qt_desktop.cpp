#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/capture.h"
#include "platform/desktop.h"

namespace platform {
namespace {

// A message box grows as wide as its longest word, and a long file path is one word: it
// would run off the screen. Such a word gets a zero-width space after each character, where
// the text may break, so that it wraps instead. The messages' own French words are shorter.
QString breakable(const QString& text) {
    constexpr qsizetype kLongWord = 40;  // characters
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (end - from <= kLongWord) {
            out += text.mid(from, end - from);
        } else {
            for (qsizetype i = from; i < end; ++i) {
                out += text[i];
                // Between the two halves of a character beyond the first plane there is none.
                if (i + 1 < end && !text[i].isHighSurrogate()) out += QChar(0x200B);
            }
        }
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        from = end;
    }
    return out;
}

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
        QMessageBox::warning(parent, title, breakable(text));
    }

    QImage grab_screen(const QWidget& window, const QRect& box) override {
        return platform::grab_screen(window, box);
    }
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
