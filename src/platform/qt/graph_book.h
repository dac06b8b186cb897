// Plots, cursors and strip-chart traces drawn into the layout's QCustomPlot
// widgets, kept per widget.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPCurve;
class QCPItemRect;
class QTimer;
class QCPItemStraightLine;
class QCPLayerable;
class QCPItemText;
class QPoint;
class QPointF;
class QWidget;
class QCPRange;
class QMouseEvent;
class QWheelEvent;

namespace torix {

class GraphBook {
 public:
  // The axis titles as last fitted to their axes, and the plot area then.
  struct FittedTitles {
    QSize area;
    std::array<QString, 3> titles;
  };

  // What the drawings' layer shows: every number of its drawings (shown or
  // not, pens, brushes, points, positions) and the texts of its labels.
  struct DrawnLayer {
    std::vector<double> numbers;
    std::vector<QString> texts;
    bool known = false;  // the layer holds only drawings described here
    bool operator==(const DrawnLayer&) const = default;
  };
  // The axes' ranges, the right axis shown or not, and the plot's size.
  struct Surround {
    std::array<double, 6> ranges{};
    bool rightAxis = false;
    QSize size;
    bool operator==(const Surround&) const = default;
  };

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
  // A vertical dashed line through x with its label at the top; drawn with
  // the plot's next replot.
  void SetMarker(QCustomPlot* plot, int marker, bool shown, double x, uint32_t color,
                 QLatin1String label, MarkerSide side);
  void Describe(QCustomPlot* plot, const GraphDescription& description);

  void SetTraces(QCustomPlot* plot, int traces);
  void SetPointsPerScreen(QCustomPlot* plot, int points);
  void SetTraceColor(QCustomPlot* plot, int trace, uint32_t color);
  void SetTraceVisible(QCustomPlot* plot, int trace, bool visible);
  void PlotStrip(QCustomPlot* plot, const std::vector<double>& values, int count);
  void ClearStrip(QCustomPlot* plot);

  // Number of plots on a graph (tests).
  int PlotCount(QCustomPlot* plot);
  // The repaint that waits for the screen's next frame, made now (tests).
  void RepaintDue(QCustomPlot* plot);
  // Repaints that drew something, whole or the drawings alone (tests).
  long Repaints(QCustomPlot* plot);

  // ---- exploring: described graphs zoom and move under the mouse; the
  // program's own scaling of the axis the user moved waits until a double
  // click restores it. A strip chart's time axis keeps rolling under a zoom.
  bool Explored(QCustomPlot* plot);
  // Asked when the wheel turns a notch over a strip chart that shows its
  // whole screen: step +1 out, -1 in. A result of 1 means the program took
  // it (another time base) and the chart does not zoom.
  void SetStripZoomHandler(std::function<int(QCustomPlot*, int step)> handler);
  // Where the program's messages go: a saved graph names its files there.
  void SetReporter(std::function<void(const QString&)> reporter);
  void Restore(QCustomPlot* plot);
  // The read-out's text now, "" when hidden (tests).
  QString ReadoutText(QCustomPlot* plot);
  // Who and when a saved picture shows in its title line ("TORIX-CAM
  // serial number 1234 · 2027-01-03 13:58:01"); the units follow it.
  void SetPictureSubject(std::function<QString()> subject);
  // The title line of a saved picture: the subject, then the units of x
  // and y (the axis titles, or the names the graph is described with).
  QString PictureTitle(QCustomPlot* plot);
  // Writes the graph to pngPath, at least kMinPictureWidth wide under its
  // title line, and its data beside it (same name, .csv), without the
  // pointer's read-out. False when either file cannot be written.
  bool Save(QCustomPlot* plot, const QString& pngPath);
  static constexpr int kMinPictureWidth = 1200;
  static QString CsvPathBeside(const QString& pngPath);
  // Where the save dialog opens first: the documents folder, or the home
  // folder where there is none.
  static QString FirstSaveDir();
  // The described graph under a screen position, nullptr when none.
  QCustomPlot* PlotAt(const QPoint& global);

 private:
  struct State {
    // Handle and drawing, oldest first.
    std::vector<std::pair<int, QPointer<QCPLayerable>>> plots;
    int nextHandle = 1;
    // Deleted drawings, hidden and kept for the next plot of their kind: a
    // loop that redraws a graph every cycle allocates nothing once warm.
    std::vector<QPointer<QCPGraph>> spareGraphs;
    std::vector<QPointer<QCPCurve>> spareCurves;
    std::vector<QPointer<QCPItemRect>> spareRects;
    // Repaints wait for the screen's next frame; see Replot.
    QPointer<QTimer> repaintTimer;
    QElapsedTimer lastRepaint;
    bool autoRefresh = true;
    std::array<bool, 3> autoScale{};  // by Axis
    std::map<int, std::array<QPointer<QCPItemStraightLine>, 2>> cursors;
    struct Marker {
      QPointer<QCPItemStraightLine> line;
      QPointer<QCPItemText> label;
    };
    std::map<int, Marker> markers;
    std::vector<QPointer<QCPGraph>> traces;
    int pointsPerScreen = 100;
    double nextKey = 0.0;
    GraphDescription description;
    bool described = false;
    std::array<bool, 3> explored{};  // by Axis: the user zoomed or moved it
    Axis dragAxis = Axis::X;
    int wheelAngle = 0;  // a strip chart's wheel turn toward a whole notch
    // The program's last scaling of each axis, applied again on restore.
    std::array<std::optional<std::pair<double, double>>, 3> systemRange;
    QPointer<QCPItemText> readout;
    FittedTitles fittedTitles;
    // What the last whole replot drew around the drawings: while the axes
    // and the size stay as they were, a repaint redraws the drawings' own
    // layer and leaves the grid, the ticks and the titles as they are.
    std::optional<Surround> drawnSurround;
    // The drawings as last drawn, and the next ones described beside them
    // (both keep their room, so describing allocates nothing once warm):
    // the loops draw the same again while the sensor sees a standing part.
    DrawnLayer drawn;
    DrawnLayer next;
    long repaints = 0;
  };
  State& Of(QCustomPlot* plot);
  static QCPAxis* AxisOf(QCustomPlot* plot, Axis axis);
  // Redraws at the screen's next frame: loops may draw far faster than the
  // screen refreshes, and every drawing until then costs one repaint.
  void Replot(QCustomPlot* plot, State& state);
  void Repaint(QCustomPlot* plot, State& state);
  // The timer's repaint: the drawings' layer alone where the rest stands.
  void RepaintNow(QCustomPlot* plot, State& state);
  // The axes' titles, ticks or look changed: the next repaint draws it all.
  static void SurroundChanged(State& state) { state.drawnSurround.reset(); }
  // Hides a deleted drawing and keeps it for reuse.
  void Recycle(QCustomPlot* plot, State& state, QCPLayerable* layerable);
  void ScrollStrip(QCustomPlot* plot, State& state);
  // The program's scaling: remembered, and shown unless the user explores.
  void ApplyRange(QCustomPlot* plot, State& state, Axis axis, double min, double max);
  void WireExploring(QCustomPlot* plot);
  void Wheel(QCustomPlot* plot, QWheelEvent* event);
  // True when the wheel notch went to the program's time base instead.
  bool StepTimeBase(QCustomPlot* plot, State& state, QWheelEvent* event);
  void Press(QCustomPlot* plot, QMouseEvent* event);
  void Move(QCustomPlot* plot, QMouseEvent* event);
  void UpdateReadout(QCustomPlot* plot, State& state, const QPointF& at);
  void SaveUnderPointer(QWidget* window);
  void Report(const QString& text);

  QString lastSaveDir_;
  std::function<int(QCustomPlot*, int)> stripZoom_;
  std::function<void(const QString&)> reporter_;
  std::function<QString()> pictureSubject_;
  // Hides the read-out when the pointer leaves its graph.
  std::unique_ptr<QObject> leaveWatcher_;

  std::map<const QCustomPlot*, State> states_;
  QObject lifetime_;  // ends the widgets' destroyed connections with this book
};

}  // namespace torix
