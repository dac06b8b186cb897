/*
 * Filters the application's repaint requests: a window whose last paint is at least a frame old
 * paints at once, a request that comes sooner is swallowed and its window marked. One timer,
 * shared by the windows, later posts the request anew, and it passes the same filter again.
 */
#include "platform/qt/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <algorithm>

namespace torix {

int FrameIntervalMs(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  const double hz = screen != nullptr ? screen->refreshRate() : 0.0;
  // At 60 Hz, 1000 / 60 is cut to 16 ms; without a usable rate it is 16 too.
  return hz >= 1.0 ? std::max(1, static_cast<int>(1000.0 / hz)) : 16;
}

PaintPacer::PaintPacer() {
  release_.setSingleShot(true);
  release_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&release_, &QTimer::timeout, this, [this] { ReleaseDue(); });
  windows_.reserve(4);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PaintPacer::~PaintPacer() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

PaintPacer::Window& PaintPacer::Of(QWidget* window) {
  std::erase_if(windows_, [](const Window& w) { return w.widget.isNull(); });
  for (Window& w : windows_) {
    if (w.widget == window) return w;
  }
  windows_.push_back({window, {}, false});
  return windows_.back();
}

// Qt posts one repaint request per window and posts no other while its
// changes wait: holding the request back gathers every change of the frame
// into the one paint that follows.
bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow()) return false;
  Window& window = Of(widget);
  const int frameMs = FrameIntervalMs(widget);
  if (!window.lastPaint.isValid() || window.lastPaint.elapsed() >= frameMs) {
    window.lastPaint.start();
    window.held = false;
    ++repaints_;
    return false;
  }
  window.held = true;
  const int wait = static_cast<int>(std::max<qint64>(1, frameMs - window.lastPaint.elapsed()));
  // The earliest wait wins. ReleaseDue reposts for every held window, and one whose frame is not
  // over yet is held again here.
  if (!release_.isActive() || release_.remainingTime() > wait) release_.start(wait);
  return true;
}

void PaintPacer::ReleaseDue() {
  for (Window& window : windows_) {
    if (window.held && window.widget) {
      window.held = false;
      // Posted, not sent: the filter may change windows_, which must not happen inside this loop.
      QCoreApplication::postEvent(window.widget, new QEvent(QEvent::UpdateRequest),
                                  Qt::LowEventPriority);
    }
  }
}

}  // namespace torix
