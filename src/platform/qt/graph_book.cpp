#include "platform/qt/graph_book.h"

#include <algorithm>
#include <qcustomplot.h>

#include <QTimer>

#include "platform/qt/paint_pacer.h"

namespace torix {
namespace {

QColor Rgb(uint32_t value) { return QColor::fromRgb(value & 0xFFFFFFu); }

Qt::PenStyle PenStyleOf(LineStyle style) {
  switch (style) {
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::Solid: break;
  }
  return Qt::SolidLine;
}

// The trace colours a strip chart starts with, before the program sets its own.
QColor DefaultTraceColor(int trace) {
  static const QColor colors[] = {Qt::darkGreen, Qt::darkGreen, Qt::black, Qt::red, Qt::red, Qt::red};
  return colors[static_cast<size_t>(trace) % std::size(colors)];
}

void RemoveLayerable(QCustomPlot* plot, QCPLayerable* layerable) {
  if (auto* plottable = qobject_cast<QCPAbstractPlottable*>(layerable)) {
    plot->removePlottable(plottable);
  } else if (auto* item = qobject_cast<QCPAbstractItem*>(layerable)) {
    plot->removeItem(item);
  }
}

// A recycled drawing of one kind, nullptr when none is left. The oldest
// comes first, so drawings made in the same order keep their stacking.
template <typename T>
T* TakeSpare(std::vector<QPointer<T>>& spares) {
  while (!spares.empty()) {
    T* spare = spares.front().data();
    spares.erase(spares.begin());
    if (spare != nullptr) return spare;
  }
  return nullptr;
}

// An axis title longer than its axis would be cut off at both ends (the roll
// graph's value axis is short): its font shrinks until the title fits, and
// grows back to the graph's own font when the graph grows.
bool FitAxisTitle(QCPAxis* axis, double length, const QFont& base) {
  constexpr double kSmallestPoints = 6.0;
  constexpr double kEnds = 4.0;  // a little air at either end
  if (axis->label().isEmpty() || base.pointSizeF() <= 0.0) return false;
  QFont font = base;
  for (double points = base.pointSizeF(); points >= kSmallestPoints; points -= 0.5) {
    font.setPointSizeF(points);
    if (QFontMetricsF(font).horizontalAdvance(axis->label()) <= length - kEnds) break;
  }
  if (axis->labelFont() == font) return false;
  axis->setLabelFont(font);
  return true;
}

// `fitted` remembers what was fitted last: measuring text costs, so only a
// changed title or a resized graph is measured again.
void FitAxisTitles(QCustomPlot* plot, GraphBook::FittedTitles& fitted) {
  const QRect area = plot->axisRect()->rect();
  const std::array<QString, 3> titles = {plot->yAxis->label(), plot->yAxis2->label(),
                                         plot->xAxis->label()};
  if (fitted.area == area.size() && fitted.titles == titles) return;
  fitted = {area.size(), titles};
  const bool left = FitAxisTitle(plot->yAxis, area.height(), plot->font());
  const bool right = FitAxisTitle(plot->yAxis2, area.height(), plot->font());
  const bool bottom = FitAxisTitle(plot->xAxis, area.width(), plot->font());
  const bool changed = left || right || bottom;
  // The margins were laid out for the old size: lay them out again.
  if (changed) plot->replot(QCustomPlot::rpQueuedReplot);
}

GraphBook::Surround SurroundOf(const QCustomPlot* plot) {
  const QCPRange x = plot->xAxis->range();
  const QCPRange y = plot->yAxis->range();
  const QCPRange y2 = plot->yAxis2->range();
  return {{x.lower, x.upper, y.lower, y.upper, y2.lower, y2.upper}, plot->yAxis2->visible(), plot->size()};
}

// The layer the program's drawings go on; buffered apart from the grid
// below and the axes above it, so it can be redrawn alone.
QCPLayer* DrawingLayer(QCustomPlot* plot) { return plot->layer(QStringLiteral("main")); }

void AddPen(std::vector<double>& out, const QPen& pen) {
  out.push_back(static_cast<double>(pen.color().rgba()));
  out.push_back(pen.widthF());
  out.push_back(static_cast<double>(pen.style()));
}

void AddBrush(std::vector<double>& out, const QBrush& brush) {
  out.push_back(static_cast<double>(brush.color().rgba()));
  out.push_back(static_cast<double>(brush.style()));
}

void AddPosition(std::vector<double>& out, const QCPItemPosition* position) {
  out.push_back(position->key());
  out.push_back(position->value());
}

// Describes what the drawings' layer shows, in the terms the book draws
// it with. A drawing of another kind leaves `known` false: such a layer is
// always repainted.
void DescribeLayer(QCPLayer* layer, GraphBook::DrawnLayer& out) {
  out.numbers.clear();
  out.texts.clear();
  out.known = false;
  for (QCPLayerable* layerable : layer->children()) {
    out.numbers.push_back(layerable->visible() ? 1.0 : 0.0);
    // The plot's layout sits on this layer too and draws nothing itself.
    if (!layerable->visible() || qobject_cast<QCPLayout*>(layerable) != nullptr) continue;
    if (auto* graph = qobject_cast<QCPGraph*>(layerable)) {
      AddPen(out.numbers, graph->pen());
      const QCPGraphDataContainer& data = *graph->data();
      out.numbers.push_back(data.size());
      for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        out.numbers.push_back(it->key);
        out.numbers.push_back(it->value);
      }
    } else if (auto* curve = qobject_cast<QCPCurve*>(layerable)) {
      AddPen(out.numbers, curve->pen());
      const QCPCurveDataContainer& data = *curve->data();
      out.numbers.push_back(data.size());
      for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        out.numbers.push_back(it->key);
        out.numbers.push_back(it->value);
      }
    } else if (auto* rect = qobject_cast<QCPItemRect*>(layerable)) {
      AddPen(out.numbers, rect->pen());
      AddBrush(out.numbers, rect->brush());
      AddPosition(out.numbers, rect->topLeft);
      AddPosition(out.numbers, rect->bottomRight);
    } else if (auto* line = qobject_cast<QCPItemStraightLine*>(layerable)) {
      AddPen(out.numbers, line->pen());
      AddPosition(out.numbers, line->point1);
      AddPosition(out.numbers, line->point2);
    } else if (auto* text = qobject_cast<QCPItemText*>(layerable)) {
      out.numbers.push_back(static_cast<double>(text->color().rgba()));
      out.numbers.push_back(static_cast<double>(text->positionAlignment()));
      AddPosition(out.numbers, text->position);
      out.texts.push_back(text->text());
    } else {
      return;
    }
  }
  out.known = true;
}

// Sets the pen only when it changes: building a pen allocates.
template <typename Drawing>
void SetPen(Drawing* drawing, const QColor& color, double width, Qt::PenStyle style) {
  const QPen& now = drawing->pen();
  if (now.color() == color && now.widthF() == width && now.style() == style) return;
  drawing->setPen(QPen(color, width, style));
}

}  // namespace

GraphBook::GraphBook() = default;
GraphBook::~GraphBook() = default;

GraphBook::State& GraphBook::Of(QCustomPlot* plot) {
  auto it = states_.find(plot);
  if (it != states_.end()) return it->second;
  // The widget may go with its panel; its record goes with it.
  QObject::connect(plot, &QObject::destroyed, &lifetime_, [this, plot] { states_.erase(plot); });
  QObject::connect(plot, &QCustomPlot::afterLayout, &lifetime_,
                   [this, plot] { FitAxisTitles(plot, Of(plot).fittedTitles); });
  if (QCPLayer* layer = DrawingLayer(plot)) layer->setMode(QCPLayer::lmBuffered);
  // A replot made elsewhere (the explorer's, a resize) may draw other
  // drawings than the book last did: the next repaint draws for certain.
  QObject::connect(plot, &QCustomPlot::beforeReplot, &lifetime_,
                   [this, plot] { Of(plot).drawn.known = false; });
  return states_[plot];
}

QCPAxis* GraphBook::AxisOf(QCustomPlot* plot, Axis axis) {
  switch (axis) {
    case Axis::X: return plot->xAxis;
    case Axis::YRight: plot->yAxis2->setVisible(true); return plot->yAxis2;
    case Axis::YLeft: break;
  }
  return plot->yAxis;
}

void GraphBook::Replot(QCustomPlot* plot, State& state) {
  for (Axis axis : {Axis::X, Axis::YLeft, Axis::YRight}) {
    const auto i = static_cast<size_t>(axis);
    if (state.autoScale[i] && !state.explored[i]) {
      AxisOf(plot, axis)->rescale(true);
    }
  }
  Repaint(plot, state);
}

void GraphBook::Repaint(QCustomPlot* plot, State& state) {
  if (!state.repaintTimer) {
    state.repaintTimer = new QTimer(plot);
    state.repaintTimer->setSingleShot(true);
    // The timer goes with the plot, the connection with this book.
    QObject::connect(state.repaintTimer, &QTimer::timeout, &lifetime_,
                     [this, plot] { RepaintNow(plot, Of(plot)); });
  }
  if (state.repaintTimer->isActive()) return;  // the coming frame shows this drawing too
  const int frameMs = FrameIntervalMs(plot);
  const qint64 sinceLast = state.lastRepaint.isValid() ? state.lastRepaint.elapsed() : frameMs;
  state.repaintTimer->start(static_cast<int>(std::max<qint64>(0, frameMs - sinceLast)));
}

void GraphBook::RepaintNow(QCustomPlot* plot, State& state) {
  state.lastRepaint.start();
  // A graph squeezed to nothing (a window made smaller than its layout,
  // which only a display without a window manager allows) has no buffer to
  // paint into, and the graph library would complain on every frame. Its
  // next resize replots it whole.
  if (plot->width() <= 0 || plot->height() <= 0) return;
  const Surround now = SurroundOf(plot);
  QCPLayer* layer = DrawingLayer(plot);
  if (layer == nullptr) {
    ++state.repaints;
    plot->replot(QCustomPlot::rpQueuedRefresh);
    return;
  }
  DescribeLayer(layer, state.next);
  const bool known = state.next.known;
  const bool sameDrawings = known && state.next == state.drawn;
  std::swap(state.drawn, state.next);
  if (state.drawnSurround == now) {
    if (sameDrawings) return;  // the buffers show these drawings already
    ++state.repaints;
    // Falls back to a whole replot by itself while the plot's buffers are
    // to be laid out anew.
    layer->replot();
  } else {
    state.drawnSurround = now;
    ++state.repaints;
    plot->replot(QCustomPlot::rpQueuedRefresh);
  }
  // A whole replot forgets what was drawn (see Of); this one drew just that.
  state.drawn.known = known;
}

long GraphBook::Repaints(QCustomPlot* plot) { return Of(plot).repaints; }

void GraphBook::RepaintDue(QCustomPlot* plot) {
  State& state = Of(plot);
  if (!state.repaintTimer || !state.repaintTimer->isActive()) return;
  state.repaintTimer->stop();
  RepaintNow(plot, state);
}

void GraphBook::Recycle(QCustomPlot* plot, State& state, QCPLayerable* layerable) {
  layerable->setVisible(false);
  if (auto* curve = qobject_cast<QCPCurve*>(layerable)) {
    state.spareCurves.emplace_back(curve);
  } else if (auto* graph = qobject_cast<QCPGraph*>(layerable)) {
    state.spareGraphs.emplace_back(graph);
  } else if (auto* rect = qobject_cast<QCPItemRect*>(layerable)) {
    state.spareRects.emplace_back(rect);
  } else {
    RemoveLayerable(plot, layerable);
  }
}

int GraphBook::PlotXY(QCustomPlot* plot, const std::vector<double>& x, const std::vector<double>& y,
                      uint32_t color, LineStyle style, bool thin) {
  State& state = Of(plot);
  const size_t n = std::min(x.size(), y.size());
  const QColor pen = Rgb(color);
  const double width = thin ? 1.0 : 2.0;
  QCPLayerable* drawn = nullptr;
  if (std::is_sorted(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n))) {
    QCPGraph* graph = TakeSpare(state.spareGraphs);
    if (graph == nullptr) graph = plot->addGraph();
    // Cleared containers keep their capacity: refilling allocates nothing.
    graph->data()->clear();
    for (size_t i = 0; i < n; ++i) graph->data()->add(QCPGraphData(x[i], y[i]));
    SetPen(graph, pen, width, PenStyleOf(style));
    drawn = graph;
  } else {
    // Points in drawing order, not sorted by x.
    QCPCurve* curve = TakeSpare(state.spareCurves);
    if (curve == nullptr) curve = new QCPCurve(plot->xAxis, plot->yAxis);
    curve->data()->clear();
    for (size_t i = 0; i < n; ++i) {
      curve->data()->add(QCPCurveData(static_cast<double>(i), x[i], y[i]));
    }
    SetPen(curve, pen, width, PenStyleOf(style));
    drawn = curve;
  }
  drawn->setVisible(true);
  const int handle = state.nextHandle++;
  state.plots.emplace_back(handle, drawn);
  if (state.autoRefresh) Replot(plot, state);
  return handle;
}

int GraphBook::PlotRectangle(QCustomPlot* plot, double x1, double y1, double x2, double y2,
                             uint32_t color, uint32_t fillColor) {
  State& state = Of(plot);
  QCPItemRect* rect = TakeSpare(state.spareRects);
  if (rect == nullptr) rect = new QCPItemRect(plot);
  rect->topLeft->setCoords(std::min(x1, x2), std::max(y1, y2));
  rect->bottomRight->setCoords(std::max(x1, x2), std::min(y1, y2));
  SetPen(rect, Rgb(color), 1.0, Qt::SolidLine);
  // Colours above 0xFFFFFF (the "transparent" value) leave the box unfilled.
  const bool filled = fillColor <= 0xFFFFFFu;
  const QBrush& brush = rect->brush();
  if (filled != (brush.style() != Qt::NoBrush) || (filled && brush.color() != Rgb(fillColor))) {
    rect->setBrush(filled ? QBrush(Rgb(fillColor)) : QBrush(Qt::NoBrush));
  }
  rect->setVisible(true);
  const int handle = state.nextHandle++;
  state.plots.emplace_back(handle, rect);
  if (state.autoRefresh) Replot(plot, state);
  return handle;
}

void GraphBook::Delete(QCustomPlot* plot, int handle, bool refreshNow) {
  State& state = Of(plot);
  if (handle < 0) {
    for (auto& [h, layerable] : state.plots) {
      if (layerable) Recycle(plot, state, layerable);
    }
    state.plots.clear();
  } else {
    auto it = std::find_if(state.plots.begin(), state.plots.end(),
                           [handle](const auto& entry) { return entry.first == handle; });
    if (it != state.plots.end()) {
      if (it->second) Recycle(plot, state, it->second);
      state.plots.erase(it);
    }
  }
  if (refreshNow) Replot(plot, state);
}

void GraphBook::SetAutoRefresh(QCustomPlot* plot, bool on) { Of(plot).autoRefresh = on; }

void GraphBook::Refresh(QCustomPlot* plot) { Replot(plot, Of(plot)); }

void GraphBook::SetRange(QCustomPlot* plot, Axis axis, double min, double max) {
  State& state = Of(plot);
  state.autoScale[static_cast<size_t>(axis)] = false;
  ApplyRange(plot, state, axis, min, max);
  if (state.autoRefresh) Replot(plot, state);
}

void GraphBook::SetAutoScale(QCustomPlot* plot, Axis axis) {
  State& state = Of(plot);
  state.autoScale[static_cast<size_t>(axis)] = true;
  if (state.autoRefresh) Replot(plot, state);
}

void GraphBook::SetPrecision(QCustomPlot* plot, Axis axis, int decimals) {
  QCPAxis* a = AxisOf(plot, axis);
  a->setNumberFormat(QStringLiteral("f"));
  a->setNumberPrecision(std::max(0, decimals));
  State& state = Of(plot);
  SurroundChanged(state);
  if (state.autoRefresh) Replot(plot, state);
}

void GraphBook::SetName(QCustomPlot* plot, Axis axis, const QString& name) {
  AxisOf(plot, axis)->setLabel(name);
  State& state = Of(plot);
  SurroundChanged(state);
  if (state.autoRefresh) Replot(plot, state);
}

void GraphBook::SetCursor(QCustomPlot* plot, int cursor, double x, double y) {
  State& state = Of(plot);
  auto& lines = state.cursors[cursor];
  for (auto& line : lines) {
    if (!line) {
      line = new QCPItemStraightLine(plot);
      line->setPen(QPen(Qt::gray, 1.0, Qt::DotLine));
    }
  }
  lines[0]->point1->setCoords(x, 0.0);  // vertical through x
  lines[0]->point2->setCoords(x, 1.0);
  lines[1]->point1->setCoords(0.0, y);  // horizontal through y
  lines[1]->point2->setCoords(1.0, y);
  if (state.autoRefresh) Replot(plot, state);
}

void GraphBook::SetMarker(QCustomPlot* plot, int marker, bool shown, double x, uint32_t color,
                          QLatin1String label, MarkerSide side) {
  State& state = Of(plot);
  State::Marker& m = state.markers[marker];
  const QColor colour = QColor::fromRgb(color);
  const bool made = !m.line;
  if (made) {
    m.line = new QCPItemStraightLine(plot);
    m.label = new QCPItemText(plot);
    // x in plot coordinates, y in the axis rect's: the label sits at the top
    // whatever the intensity scale.
    m.label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    m.label->setClipToAxisRect(true);
    m.line->setClipToAxisRect(true);
  }
  // Only what changed is set anew: a marker moves every cycle of the loop,
  // its look and name hardly ever.
  if (made || m.label->color() != colour) {
    m.line->setPen(QPen(colour, 1.0, Qt::DashLine));
    m.label->setColor(colour);
  }
  if (m.label->text() != label) m.label->setText(label);
  m.line->point1->setCoords(x, 0.0);
  m.line->point2->setCoords(x, 1.0);
  // The anchor is the text's side toward the line.
  const Qt::Alignment across = side == MarkerSide::Right  ? Qt::AlignLeft
                               : side == MarkerSide::Left ? Qt::AlignRight
                                                          : Qt::AlignHCenter;
  m.label->setPositionAlignment(across | Qt::AlignTop);
  m.label->setPadding(QMargins(3, 0, 3, 0));
  m.label->position->setCoords(x, 0.02);
  m.line->setVisible(shown);
  m.label->setVisible(shown);
}

void GraphBook::ApplyRange(QCustomPlot* plot, State& state, Axis axis, double min, double max) {
  const auto i = static_cast<size_t>(axis);
  auto& screen = state.systemRange[i];
  if (state.explored[i] && axis == Axis::X && !state.traces.empty() && screen) {
    // A strip chart's points move along its time axis with every drawing: a
    // zoomed view moves with its screen, so it keeps showing the same part
    // of it (the newest tenth, say) instead of points that have rolled away.
    const double oldSize = screen->second - screen->first;
    const double newSize = max - min;
    if (oldSize > 0.0 && newSize > 0.0) {
      const QCPRange view = plot->xAxis->range();
      const double scale = newSize / oldSize;
      plot->xAxis->setRange(min + (view.lower - screen->first) * scale,
                            min + (view.upper - screen->first) * scale);
    }
  }
  screen = std::make_pair(min, max);
  if (!state.explored[i]) AxisOf(plot, axis)->setRange(min, max);
}

int GraphBook::PlotCount(QCustomPlot* plot) {
  State& state = Of(plot);
  return static_cast<int>(std::count_if(state.plots.begin(), state.plots.end(),
                                        [](const auto& entry) { return !entry.second.isNull(); }));
}

// ---------------------------------------------------------------- strip charts

void GraphBook::SetTraces(QCustomPlot* plot, int traces) {
  State& state = Of(plot);
  traces = std::max(0, traces);
  // Setting the same number again (every window resize does) keeps the history.
  if (static_cast<int>(state.traces.size()) == traces) return;
  for (auto& graph : state.traces) {
    if (graph) plot->removePlottable(graph);
  }
  state.traces.clear();
  // A strip chart's traces are its only graphs.
  for (auto& graph : state.spareGraphs) {
    if (graph) plot->removePlottable(graph);
  }
  state.spareGraphs.clear();
  for (int t = 0; t < traces; ++t) {
    QCPGraph* graph = plot->addGraph();
    graph->setPen(QPen(DefaultTraceColor(t), 1.0));
    state.traces.emplace_back(graph);
  }
  SurroundChanged(state);
  plot->xAxis->setTickLabels(false);  // point numbers mean nothing to the user
  // New points enter at the left edge and roll to the right, as the roll
  // graph's help describes it.
  plot->xAxis->setRangeReversed(true);
  ScrollStrip(plot, state);
}

void GraphBook::SetPointsPerScreen(QCustomPlot* plot, int points) {
  State& state = Of(plot);
  state.pointsPerScreen = std::max(2, points);
  ScrollStrip(plot, state);
}

void GraphBook::SetTraceColor(QCustomPlot* plot, int trace, uint32_t color) {
  State& state = Of(plot);
  if (trace < 1 || trace > static_cast<int>(state.traces.size())) return;
  if (QCPGraph* graph = state.traces[static_cast<size_t>(trace - 1)]) {
    graph->setPen(QPen(Rgb(color), 1.0));
    Replot(plot, state);
  }
}

void GraphBook::SetTraceVisible(QCustomPlot* plot, int trace, bool visible) {
  State& state = Of(plot);
  if (trace < 1 || trace > static_cast<int>(state.traces.size())) return;
  if (QCPGraph* graph = state.traces[static_cast<size_t>(trace - 1)]) {
    graph->setVisible(visible);
    Replot(plot, state);
  }
}

void GraphBook::PlotStrip(QCustomPlot* plot, const std::vector<double>& values, int count) {
  State& state = Of(plot);
  const size_t traces = state.traces.size();
  if (traces == 0 || count <= 0) return;
  // Never more points than the block holds.
  const size_t points = std::min(static_cast<size_t>(count), values.size() / traces);
  for (size_t i = 0; i < points; ++i) {
    for (size_t t = 0; t < traces; ++t) {
      if (state.traces[t]) state.traces[t]->addData(state.nextKey, values[i * traces + t]);
    }
    state.nextKey += 1.0;
  }
  ScrollStrip(plot, state);
}

void GraphBook::ClearStrip(QCustomPlot* plot) {
  State& state = Of(plot);
  for (auto& graph : state.traces) {
    if (graph) graph->data()->clear();
  }
  state.nextKey = 0.0;
  ScrollStrip(plot, state);
}

// Keeps one screen of points and shows it, newest at the left edge.
void GraphBook::ScrollStrip(QCustomPlot* plot, State& state) {
  const double first = state.nextKey - state.pointsPerScreen;
  for (auto& graph : state.traces) {
    if (graph) graph->data()->removeBefore(first);
  }
  ApplyRange(plot, state, Axis::X, first, state.nextKey - 1.0);
  Replot(plot, state);
}

}  // namespace torix
