// Graphs and strip charts of the windowless view: nothing is drawn, every
// call is remembered, so tests can assert what the screen would show.
#include <algorithm>
#include <utility>

#include "platform/windowless/windowless_view.h"

namespace torix {

using windowless::GraphOp;
using windowless::GraphState;
using windowless::PlotRecord;
using windowless::StripChartState;
using Kind = windowless::GraphOp::Kind;

namespace {

// Builds one entry for the call log. The drawing calls below first change the stored state and
// then log such an entry, so a test can check both the end result and the order of calls. What
// `handle`, `a` and `b` hold depends on `kind`; fields without a parameter here keep their
// defaults until the caller fills them.
GraphOp Op(Kind kind, const std::string& graph, int handle = 0, double a = 0.0, double b = 0.0) {
  GraphOp op;
  op.kind = kind;
  op.graph = graph;
  op.handle = handle;
  op.a = a;
  op.b = b;
  return op;
}

GraphOp AxisOp(Kind kind, const std::string& graph, Axis axis, double a = 0.0, double b = 0.0) {
  GraphOp op = Op(kind, graph, 0, a, b);
  op.axis = axis;
  return op;
}

}  // namespace

// Every graph call that changes state goes through here. The first use of a name creates its
// default state: no plots, auto refresh on.
GraphState& WindowlessView::GraphRef(const std::string& graph) {
  Find(graph);  // notes a name the control table does not know
  return graphs_[graph];
}

StripChartState& WindowlessView::StripRef(const std::string& chart) {
  Find(chart);
  return strips_[chart];
}

// Reading must not create an entry, so an unknown graph gives a shared default state. That object
// is static because a reference to it is returned.
const GraphState& WindowlessView::Graph(const std::string& graph) const {
  static const GraphState kNone;
  auto it = graphs_.find(graph);
  return it != graphs_.end() ? it->second : kNone;
}

const StripChartState& WindowlessView::Strip(const std::string& chart) const {
  static const StripChartState kNone;
  auto it = strips_.find(chart);
  return it != strips_.end() ? it->second : kNone;
}

// ---------------------------------------------------------------- graphs

int WindowlessView::PlotXY(const std::string& graph, const std::vector<double>& x,
                             const std::vector<double>& y, uint32_t color, LineStyle style,
                             bool thin) {
  // Curves and rectangles draw handles from the same counter, so a handle is not reused on another
  // graph or after a deletion.
  PlotRecord plot{nextPlotHandle_++, false, x, y, color, 0, style, thin};
  GraphRef(graph).plots.push_back(plot);
  GraphOp op = Op(Kind::Plot, graph, plot.handle);
  // The log keeps its own copy of the plot, which still shows what was drawn after the graph has
  // dropped it.
  op.plot = plot;
  Log(std::move(op));
  return plot.handle;
}

int WindowlessView::PlotRectangle(const std::string& graph, double x1, double y1, double x2,
                                    double y2, uint32_t color, uint32_t fillColor) {
  // The two corners are stored as x = {x1, x2} and y = {y1, y2}, in the order given and not
  // sorted.
  PlotRecord plot{nextPlotHandle_++, true, {x1, x2}, {y1, y2}, color, fillColor,
                  LineStyle::Solid, false};
  GraphRef(graph).plots.push_back(plot);
  GraphOp op = Op(Kind::Rectangle, graph, plot.handle);
  op.plot = plot;
  Log(std::move(op));
  return plot.handle;
}

void WindowlessView::DeleteGraphPlot(const std::string& graph, int plotHandle,
                                       bool refreshNow) {
  GraphState& g = GraphRef(graph);
  if (plotHandle == -1) {
    g.plots.clear();
  } else {
    // A handle that is not on this graph removes nothing, yet the call still counts as a deletion
    // and is logged.
    std::erase_if(g.plots, [plotHandle](const PlotRecord& p) { return p.handle == plotHandle; });
  }
  ++g.deletions;
  if (refreshNow) ++g.refreshes;
  Log(Op(Kind::Delete, graph, plotHandle, refreshNow ? 1.0 : 0.0));
}

void WindowlessView::SetGraphAutoRefresh(const std::string& graph, bool on) {
  GraphRef(graph).autoRefresh = on;
  Log(Op(Kind::AutoRefresh, graph, 0, on ? 1.0 : 0.0));
}

void WindowlessView::RefreshGraph(const std::string& graph) {
  ++GraphRef(graph).refreshes;
  Log(Op(Kind::Refresh, graph));
}

void WindowlessView::SetAxisRange(const std::string& graph, Axis axis, double min, double max) {
  windowless::AxisState& a = GraphRef(graph).axes[axis];
  // A fixed range ends auto scaling. SetAxisAutoScale turns it back on but leaves the last min and
  // max in the record.
  a.autoScale = false;
  a.min = min;
  a.max = max;
  Log(AxisOp(Kind::AxisRange, graph, axis, min, max));
}

void WindowlessView::SetAxisAutoScale(const std::string& graph, Axis axis) {
  GraphRef(graph).axes[axis].autoScale = true;
  Log(AxisOp(Kind::AxisAutoScale, graph, axis));
}

void WindowlessView::SetAxisPrecision(const std::string& graph, Axis axis, int decimals) {
  GraphRef(graph).axes[axis].precision = decimals;
  Log(AxisOp(Kind::AxisPrecision, graph, axis, double(decimals)));
}

void WindowlessView::SetAxisName(const std::string& graph, Axis axis, const std::string& name) {
  GraphRef(graph).axes[axis].name = name;
  GraphOp op = Op(Kind::AxisName, graph);
  op.axis = axis;
  op.text = name;
  Log(std::move(op));
}

void WindowlessView::SetGraphCursor(const std::string& graph, int cursor, double x, double y) {
  GraphRef(graph).cursors[cursor] = {x, y};
  Log(Op(Kind::Cursor, graph, cursor, x, y));
}

void WindowlessView::SetGraphMarker(const std::string& graph, int marker, bool shown, double x,
                                    uint32_t color, const std::string& label, MarkerSide side) {
  // Markers are kept apart from the plots, so DeleteGraphPlot leaves them alone. They have no kind
  // in GraphOp and so do not appear in the log.
  GraphRef(graph).markers[marker] = {shown, x, color, label, side};
}

void WindowlessView::SetGraphDescription(const std::string& graph,
                                           const GraphDescription& description) {
  // Graphs and strip charts share this one map by name; storing a description creates no graph or
  // chart state and logs nothing.
  descriptions_[graph] = description;
}

const GraphDescription& WindowlessView::Description(const std::string& graph) const {
  static const GraphDescription kNone;
  auto it = descriptions_.find(graph);
  return it != descriptions_.end() ? it->second : kNone;
}

// ---------------------------------------------------------------- strip charts

void WindowlessView::SetStripTraces(const std::string& chart, int traces) {
  StripChartState& s = StripRef(chart);
  s.traces = std::max(0, traces);
  // Traces that remain keep their values, and those cut off lose them: going from 3 to 1 and back
  // to 3 leaves traces 2 and 3 empty.
  s.points.resize(static_cast<size_t>(s.traces));
  // The log takes the number as passed: for -1 the state holds 0 and the log -1.
  Log(Op(Kind::StripTraces, chart, 0, double(traces)));
}

void WindowlessView::SetStripPointsPerScreen(const std::string& chart, int points) {
  StripRef(chart).pointsPerScreen = points;
  Log(Op(Kind::StripPoints, chart, 0, double(points)));
}

void WindowlessView::SetStripTraceColor(const std::string& chart, int trace, uint32_t color) {
  StripRef(chart).colors[trace] = color;
  Log(Op(Kind::StripColor, chart, trace, double(color)));
}

void WindowlessView::SetStripTraceVisible(const std::string& chart, int trace, bool visible) {
  StripRef(chart).visible[trace] = visible;
  Log(Op(Kind::StripVisible, chart, trace, visible ? 1.0 : 0.0));
}

void WindowlessView::PlotStripChart(const std::string& chart, const std::vector<double>& values,
                                      int count) {
  StripChartState& s = StripRef(chart);
  // Values come interleaved, one per trace and point; a chart whose traces
  // were never set counts as one trace.
  const size_t traces = s.traces > 0 ? static_cast<size_t>(s.traces) : 1;
  // With no traces set, `points` is still empty and the loop below would index past its end.
  // `traces` in the state stays 0.
  if (s.points.size() < traces) s.points.resize(traces);
  for (size_t point = 0; point < static_cast<size_t>(std::max(0, count)); ++point) {
    for (size_t trace = 0; trace < traces; ++trace) {
      // With 2 traces, count 2 and values {1, 10, 2, 20}, trace 1 gets 1 and 2, trace 2 gets 10
      // and 20.
      const size_t i = point * traces + trace;
      // When fewer than count * traces values come, the missing ones are skipped, so traces can
      // end up with different lengths.
      if (i < values.size()) s.points[trace].push_back(values[i]);
    }
  }
  GraphOp op = Op(Kind::StripPlot, chart, 0, double(count));
  op.values = values;
  Log(std::move(op));
}

void WindowlessView::ClearStripChart(const std::string& chart) {
  StripChartState& s = StripRef(chart);
  // Empties each trace but keeps the traces themselves, so their number, colours and visibility
  // outlast a clear.
  for (auto& trace : s.points) trace.clear();
  ++s.clears;
  Log(Op(Kind::StripClear, chart));
}

}  // namespace torix
