#include "app/main_window.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

fenetre_principale::fenetre_principale() : grille_(new QGridLayout(this)) {
    grille_->setContentsMargins(0, 0, 0, 0);
    grille_->setSpacing(0);
}

void fenetre_principale::set_fond(const QColor& c) {
    fond_ = c;
    update();
}

void fenetre_principale::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void fenetre_principale::paintEvent(QPaintEvent* event) {
    if (!fond_.isValid()) return;
    QPainter p(this);
    p.fillRect(event->rect(), fond_);
}
