#include "bench/harness/view_sync.h"

#include <QCoreApplication>
#include <QEvent>

#include "bench/drawings/item_mix.h"

namespace bench {

PaintCounter::PaintCounter(QWidget* widget) : widget_(widget) {
    widget_->installEventFilter(this);
}

PaintCounter::~PaintCounter() {
    widget_->removeEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Paint) ++count_;
    return false;
}

void show_view(QWidget* view, PaintCounter& counter) {
    view->resize(kAreaWidth, kAreaHeight);
    const int before = counter.count();
    view->show();
    wait_for_paint(counter, before);
    drain_events();
}

int wait_for_paint(const PaintCounter& counter, int before) {
    // Each round handles every event posted so far, including those the previous round
    // posted; a handful of rounds is far more than a change needs.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        if (counter.count() != before) return round + 1;
    }
    return 0;
}

void drain_events() {
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

}  // namespace bench
