#pragma once

#include <QObject>
#include <QWidget>

// Bringing a view's image up to date: Qt paints a widget only when the event loop gets to
// the update requests that changes posted (a graphics scene first processes its dirty items
// in a queued call of its own), so a change counts as shown once the widget has painted.
namespace bench {

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget);
    ~PaintCounter() override;
    int count() const { return count_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    int count_ = 0;
};

// Shows the view at the canvas's size on the current platform and waits for its first paint.
void show_view(QWidget* view, PaintCounter& counter);

// Processes events until the widget has painted since the count was `before`, or until a
// few rounds have passed without a paint. Returns the number of rounds it took, 0 when the
// widget did not paint.
int wait_for_paint(const PaintCounter& counter, int before);

// Processes whatever events are pending, painting included.
void drain_events();

}  // namespace bench
