// Exploring one of the viewer's plots the way the main window's graphs are
// explored: the wheel zooms and a left drag moves along x (along the value
// axis with Shift held), a left double click shows everything again, and a
// read-out follows the pointer. The right button is left alone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCustomPlot;
class QCPItemText;
class QMouseEvent;
class QWheelEvent;

namespace torix {

class PlotExplorer : public QObject {
  Q_OBJECT

 public:
  // readout: the text for a point of the plot in axis coordinates ("" none);
  // restore: shows everything again.
  PlotExplorer(QCustomPlot* plot, std::function<QString(double x, double y)> readout,
               std::function<void()> restore);

  // The read-out's text now, "" when hidden (tests).
  QString ReadoutText() const;
  // As the pointer would move there, in the plot's own pixels.
  void PointAt(const QPointF& at);
  // The read-out belongs to the pointer: it goes when the pointer leaves and
  // never into a saved picture.
  void HideReadout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Wheel(QWheelEvent* event);
  void Press(QMouseEvent* event);

  QCustomPlot* plot_;
  std::function<QString(double, double)> readout_;
  QPointer<QCPItemText> text_;
};

}  // namespace torix
