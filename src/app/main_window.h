#pragma once

#include <QGridLayout>
#include <QWidget>

#include "canvas_view/bindings.h"

// The program's one top-level window. Its children sit in a grid layout without margins
// or spacing, so that the canvas fills the inner area below the menu bar exactly. Mouse
// bindings made on it see the canvas's events, in canvas coordinates, once the canvas has
// delivered them to its items.
class main_window : public QWidget {
  public:
    main_window();

    // The window's own background, painted under its children. It is not handed down to
    // them the way a palette would be, so the menu bar keeps the toolkit's colours.
    void set_background(const QColor& c);

    QGridLayout* grid() { return grid_; }
    canvas_view::Bindings& bindings() { return bindings_; }
    void bind(canvas_view::Pattern p, canvas_view::Handler h) { bindings_.bind(p, std::move(h)); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The window keeps its size, so it is never maximised: where Qt draws the title bar, on
    // a Wayland desktop without server-side frames, its maximise button would otherwise
    // turn into a "restore" button while the window stays as it was. Qt 6.4's title bar
    // shows that button whatever the window's hints say.
    void changeEvent(QEvent* event) override;

  private:
    QGridLayout* grid_;
    QColor background_;
    canvas_view::Bindings bindings_;
};
