#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/desktop.h"
#include "platform/image_writer.h"

// A desktop whose dialogs answer from a script instead of a user. Its screen shows a picture
// made from the screen coordinates, its window renders itself as the real one does, and its
// image files are real; each can be told to fail instead.
class ScriptedDesktop : public platform::Desktop {
  public:
    // The colour chooser's answers, in order; nothing stands for a cancel.
    std::deque<std::optional<std::string>> colours;
    int colour_dialogs = 0;
    std::function<void()> while_choosing;  // runs while the chooser is "open"

    // The save-file dialog's answers, in order; the empty text, or none left, is a cancel.
    std::deque<QString> paths;
    QString dialog_title, dialog_filter;
    // The messages shown, in order.
    std::vector<QString> messages;
    bool screen_readable = true;
    bool window_renders = true;
    // What the program asked for, in order: "grab", "render", "dialog", "write", "message".
    std::vector<std::string> calls;
    std::vector<QRect> grabbed;            // the boxes asked of the screen
    std::function<void()> while_grabbing;  // runs as the screen is read
    // For each call, whether the pointer showed the program busy meanwhile.
    std::vector<bool> busy;

    // The colour of each screen pixel: a pattern that tells a pixel's place from its colour.
    static QRgb screen_pixel(int x, int y) {
        return qRgb(x & 0xff, y & 0xff, (x >> 8) + (y >> 8) * 16);
    }
    // The screen's picture of a box, as a capture gives it.
    static QImage screen(const QRect& box) {
        QImage image(box.size(), QImage::Format_RGB888);
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x)
                image.setPixel(x, y, screen_pixel(box.x() + x, box.y() + y));
        }
        return image;
    }

    void note(const char* call) {
        calls.push_back(call);
        const QCursor* shown = QGuiApplication::overrideCursor();
        busy.push_back(shown && shown->shape() == Qt::WaitCursor);
    }

    std::optional<std::string> choose_colour(QWidget*) override {
        ++colour_dialogs;
        if (while_choosing) while_choosing();
        if (colours.empty()) return std::nullopt;
        std::optional<std::string> c = colours.front();
        colours.pop_front();
        return c;
    }

    QString choose_save_path(QWidget*, const QString& title, const QString& filter) override {
        note("dialog");
        dialog_title = title;
        dialog_filter = filter;
        if (paths.empty()) return {};
        QString p = paths.front();
        paths.pop_front();
        return p;
    }

    void show_message(QWidget*, const QString&, const QString& text) override {
        note("message");
        messages.push_back(text);
    }

    QImage grab_screen(const QWidget&, const QRect& box) override {
        note("grab");
        grabbed.push_back(box);
        if (while_grabbing) while_grabbing();
        if (!screen_readable) return {};
        return screen(box);
    }

    QImage render_window(QWidget& window, const QRect& box) override {
        note("render");
        if (!window_renders) return {};
        return platform::render_window(window, box);
    }

    std::optional<platform::WriteFailure> write_image(const QImage& image,
                                                      const QString& path) override {
        note("write");
        return platform::write_image(image, path);
    }
};
