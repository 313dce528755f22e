/*
 * Stores a background colour that each repaint reads, and undoes maximising as soon as Qt reports
 * it.
 */
#include "app/main_window.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

main_window::main_window() : grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
}

void main_window::set_background(const QColor& c) {
    background_ = c;
    update();
}

void main_window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the maximised flag is cleared, so other states such as minimised survive; the change
    // event this raises then fails the test.
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void main_window::paintEvent(QPaintEvent* event) {
    // Until a valid colour is set, Qt's own background shows.
    if (!background_.isValid()) return;
    QPainter p(this);
    p.fillRect(event->rect(), background_);
}
