// Plots, cursors and strip-chart traces drawn into the layout's QCustomPlot
// widgets, kept per widget.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <array>
#include <map>
#include <vector>

#include "platform/platform.h"

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCPLayerable;

namespace torix {

class GraphBook {
 public:
  GraphBook();
  ~GraphBook();

  int PlotXY(QCustomPlot* plot, const std::vector<double>& x, const std::vector<double>& y,
             uint32_t color, LineStyle style, bool thin);
  int PlotRectangle(QCustomPlot* plot, double x1, double y1, double x2, double y2, uint32_t color,
                    uint32_t fillColor);
  void Delete(QCustomPlot* plot, int handle, bool refreshNow);
  void SetAutoRefresh(QCustomPlot* plot, bool on);
  void Refresh(QCustomPlot* plot);
  void SetRange(QCustomPlot* plot, Axis axis, double min, double max);
  void SetAutoScale(QCustomPlot* plot, Axis axis);
  void SetPrecision(QCustomPlot* plot, Axis axis, int decimals);
  void SetName(QCustomPlot* plot, Axis axis, const QString& name);
  void SetCursor(QCustomPlot* plot, int cursor, double x, double y);

  void SetTraces(QCustomPlot* plot, int traces);
  void SetPointsPerScreen(QCustomPlot* plot, int points);
  void SetTraceColor(QCustomPlot* plot, int trace, uint32_t color);
  void SetTraceVisible(QCustomPlot* plot, int trace, bool visible);
  void PlotStrip(QCustomPlot* plot, const std::vector<double>& values, int count);
  void ClearStrip(QCustomPlot* plot);

  // Number of plots on a graph (tests).
  int PlotCount(QCustomPlot* plot);

 private:
  struct State {
    std::map<int, QPointer<QCPLayerable>> plots;
    int nextHandle = 1;
    bool autoRefresh = true;
    std::array<bool, 3> autoScale{};  // by Axis
    std::map<int, std::array<QPointer<QCPItemStraightLine>, 2>> cursors;
    std::vector<QPointer<QCPGraph>> traces;
    int pointsPerScreen = 100;
    double nextKey = 0.0;
  };
  State& Of(QCustomPlot* plot);
  static QCPAxis* AxisOf(QCustomPlot* plot, Axis axis);
  // Redraws on the next event pass: loops may draw far faster than the
  // screen refreshes, and several drawings in one pass cost one repaint.
  void Replot(QCustomPlot* plot, State& state);
  void ScrollStrip(QCustomPlot* plot, State& state);

  std::map<const QCustomPlot*, State> states_;
  QObject lifetime_;  // ends the widgets' destroyed connections with this book
};

}  // namespace torix
