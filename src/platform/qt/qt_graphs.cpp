// Graphs and strip charts of the Qt platform.
#include <qcustomplot.h>

#include "platform/qt/graph_book.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/ui_model.h"

namespace torix {
namespace {

// The cast gives null both for a null widget, which Ctrl returns for a name it can't resolve, and
// for a widget of another class, so one null test in each caller covers both.
QCustomPlot* PlotOf(QWidget* w) { return qobject_cast<QCustomPlot*>(w); }

}  // namespace

// The result is the handle DeleteGraphPlot takes later, or -1 when the name leads to no plot.
int QtPlatform::PlotXY(const std::string& graph, const std::vector<double>& x,
                       const std::vector<double>& y, uint32_t color, LineStyle style, bool thin) {
  // The name is looked up anew on each call and no widget pointer is kept here. Unlike the value
  // setters, the graph calls don't pass through HoldWrite: they act on the widget found now or do
  // nothing.
  QCustomPlot* plot = PlotOf(ui_->Ctrl(graph));
  return plot == nullptr ? -1 : graphs_->PlotXY(plot, x, y, color, style, thin);
}

// Rectangles and curves are deleted through the same call, which gets only the number and not the
// kind, so graphs_ has to keep their handles apart within a plot.
int QtPlatform::PlotRectangle(const std::string& graph, double x1, double y1, double x2, double y2,
                              uint32_t color, uint32_t fillColor) {
  QCustomPlot* plot = PlotOf(ui_->Ctrl(graph));
  return plot == nullptr ? -1 : graphs_->PlotRectangle(plot, x1, y1, x2, y2, color, fillColor);
}

// The handle is passed on unchecked. A -1 from a name without a plot stops at the lookup here
// while that name still finds none.
void QtPlatform::DeleteGraphPlot(const std::string& graph, int plotHandle, bool refreshNow) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->Delete(plot, plotHandle, refreshNow);
}

void QtPlatform::SetGraphAutoRefresh(const std::string& graph, bool on) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->SetAutoRefresh(plot, on);
}

void QtPlatform::RefreshGraph(const std::string& graph) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->Refresh(plot);
}

void QtPlatform::SetAxisRange(const std::string& graph, Axis axis, double min, double max) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->SetRange(plot, axis, min, max);
}

void QtPlatform::SetAxisAutoScale(const std::string& graph, Axis axis) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->SetAutoScale(plot, axis);
}

void QtPlatform::SetAxisPrecision(const std::string& graph, Axis axis, int decimals) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->SetPrecision(plot, axis, decimals);
}

void QtPlatform::SetAxisName(const std::string& graph, Axis axis, const std::string& name) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) {
    // fromStdString decodes the name as UTF-8 into a new string.
    graphs_->SetName(plot, axis, QString::fromStdString(name));
  }
}

void QtPlatform::SetGraphCursor(const std::string& graph, int cursor, double x, double y) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->SetCursor(plot, cursor, x, y);
}

void QtPlatform::SetGraphMarker(const std::string& graph, int marker, bool shown, double x,
                                uint32_t color, const std::string& label, MarkerSide side) {
  // The view points into the caller's label, so it holds only during this call; anything kept
  // longer needs its own copy. Each byte counts as one Latin-1 character, unlike the UTF-8 of
  // SetAxisName.
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) {
    // A view of the label, not a copy: the video loop sets its markers every cycle.
    graphs_->SetMarker(plot, marker, shown, x, color,
                       QLatin1String(label.data(), static_cast<qsizetype>(label.size())), side);
  }
}

void QtPlatform::SetGraphDescription(const std::string& graph,
                                     const GraphDescription& description) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(graph))) graphs_->Describe(plot, description);
}

// Strip charts are found by the same cast as graphs, so nothing here tells the two apart: a
// graph's name would reach graphs_ too.
void QtPlatform::SetStripTraces(const std::string& chart, int traces) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->SetTraces(plot, traces);
}

void QtPlatform::SetStripPointsPerScreen(const std::string& chart, int points) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->SetPointsPerScreen(plot, points);
}

void QtPlatform::SetStripTraceColor(const std::string& chart, int trace, uint32_t color) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->SetTraceColor(plot, trace, color);
}

void QtPlatform::SetStripTraceVisible(const std::string& chart, int trace, bool visible) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->SetTraceVisible(plot, trace, visible);
}

// count travels beside values and isn't compared with values.size() here.
void QtPlatform::PlotStripChart(const std::string& chart, const std::vector<double>& values,
                                int count) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->PlotStrip(plot, values, count);
}

void QtPlatform::ClearStripChart(const std::string& chart) {
  if (QCustomPlot* plot = PlotOf(ui_->Ctrl(chart))) graphs_->ClearStrip(plot);
}

}  // namespace torix
