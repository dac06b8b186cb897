// Lets the windows repaint at most once per frame of their screen. The live
// loops change the value displays hundreds of times a second; Qt would
// repaint after each change, and a loop must never run slower because of
// painting. Every change still reaches its widget at once; only the paint
// that shows them waits for the next frame.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace torix {

class PaintPacer : public QObject {
 public:
  PaintPacer();
  ~PaintPacer() override;
  PaintPacer(const PaintPacer&) = delete;
  PaintPacer& operator=(const PaintPacer&) = delete;

  // Repaints let through so far (benchmarks).
  long Repaints() const { return repaints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Window {
    QPointer<QWidget> widget;
    QElapsedTimer lastPaint;
    bool held = false;
  };
  Window& Of(QWidget* window);
  void ReleaseDue();

  std::vector<Window> windows_;
  QTimer release_;
  long repaints_ = 0;
};

// The time between two frames of the screen a widget is on.
int FrameIntervalMs(const QWidget* widget);

}  // namespace torix
