/*
 * Hooks a plot's mouse signals so that the modifier held at each wheel turn or left press decides
 * which axis QCustomPlot then zooms or drags. Pointer moves go to PointAt, which turns pixels into
 * axis coordinates and asks the caller's function for text. The explorer is a child of the plot
 * and ends with it.
 */
#include "viewer/plot_explorer.h"

#include <qcustomplot.h>

#include "platform/qt/graph_widgets.h"

namespace torix {
namespace {

Qt::Orientation OrientationFor(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier) ? Qt::Vertical : Qt::Horizontal;
}

}  // namespace

PlotExplorer::PlotExplorer(QCustomPlot* plot, std::function<QString(double, double)> readout,
                           std::function<void()> restore)
    : QObject(plot), plot_(plot), readout_(std::move(readout)) {
  plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot->axisRect()->setRangeDrag(Qt::Horizontal);
  plot->axisRect()->setRangeZoom(Qt::Horizontal);
  plot->setMouseTracking(true);  // the read-out follows the pointer without a button
  connect(plot, &QCustomPlot::mouseWheel, this, &PlotExplorer::Wheel);
  connect(plot, &QCustomPlot::mousePress, this, &PlotExplorer::Press);
  connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { PointAt(e->position()); });
  connect(plot, &QCustomPlot::mouseDoubleClick, this, [restore = std::move(restore)](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) restore();
  });

  text_ = MakeGraphReadout(plot);
  plot->installEventFilter(this);
}

bool PlotExplorer::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed, so the plot still gets its own Leave handling.
  if (watched == plot_ && event->type() == QEvent::Leave) HideReadout();
  return QObject::eventFilter(watched, event);
}

void PlotExplorer::HideReadout() {
  if (!text_ || !text_->visible()) return;
  text_->setVisible(false);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotExplorer::Wheel(QWheelEvent* event) {
  // Runs before the plot zooms: the modifier picks the axis.
  plot_->axisRect()->setRangeZoom(OrientationFor(event->modifiers()));
}

void PlotExplorer::Press(QMouseEvent* event) {
  // QCustomPlot emits the press before it starts the drag, so the axis chosen here already holds
  // for this drag.
  if (event->button() == Qt::LeftButton) plot_->axisRect()->setRangeDrag(OrientationFor(event->modifiers()));
}

void PlotExplorer::PointAt(const QPointF& at) {
  // The plot owns the text item; the guarded pointer turns null if the item is removed.
  if (!text_) return;
  const bool inside = plot_->axisRect()->rect().contains(at.toPoint());
  const QString text =
      inside ? readout_(plot_->xAxis->pixelToCoord(at.x()), plot_->yAxis->pixelToCoord(at.y())) : QString();
  const bool shown = !text.isEmpty();
  // Pointer moves come in quick succession; an unchanged read-out costs no replot.
  if (text_->visible() == shown && text_->text() == text) return;
  text_->setText(text);
  text_->setVisible(shown);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString PlotExplorer::ReadoutText() const {
  return text_ && text_->visible() ? text_->text() : QString();
}

}  // namespace torix
