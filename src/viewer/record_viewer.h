// The recording viewer: a window of its own that shows a whole record file,
// the values over time with the setpoint and tolerance band, their histogram
// with a fitted normal curve, the statistics and the gauge study of the
// whole recording or of the zoomed stretch.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <tuple>

#include "recording/control_chart.h"
#include "recording/range_statistics.h"
#include "recording/record_reader.h"
#include "recording/recording_csv.h"
#include "recording/value_histogram.h"
#include "records/running_stats.h"

class QCheckBox;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QTimer;

namespace torix {

class PlotExplorer;

// What the viewer starts with; the user changes all of it in the window.
struct ViewerSettings {
  bool mm = false;  // the main window's pixel/millimetre switch
  // The band in pixels, as the sensor's parameters give it; no setpoint: none.
  std::optional<double> setpointPx;
  double upperTolerancePx = 0.0;
  double lowerTolerancePx = 0.0;
  // The gauge study's part, in millimetres; none until both are given.
  std::optional<double> referenceMm;
  std::optional<double> toleranceMm;
};

class RecordViewer : public QWidget {
  Q_OBJECT

 public:
  explicit RecordViewer(const ViewerSettings& settings, QWidget* parent = nullptr);
  ~RecordViewer() override;

  // Reads and shows the file; false when it is no record file (the window
  // then says why and shows nothing else).
  bool Open(const QString& path);
  // Shows this stretch of the time axis, as a zoom with the mouse would:
  // seconds from the start, or sample numbers for a triggered recording.
  void ZoomTime(double fromS, double toS);
  // Back to the whole recording, as a left double click does.
  void ShowWhole();
  // Writes the plot as shown to pngPath and its data beside it (.csv).
  bool SavePlot(QCustomPlot* plot, const QString& pngPath);

  // What the window shows (tests).
  QString StatisticsText() const;
  QString StudyText() const;
  QString MessageText() const;
  QCustomPlot* TimePlot() const { return timePlot_; }
  QCustomPlot* HistogramPlot() const { return histogramPlot_; }
  QCustomPlot* ControlChart() const { return controlPlot_; }
  QCustomPlot* MovingRangeChart() const { return movingRangePlot_; }
  QString ViolationsText() const;
  // The limits the chart shows (from the zoomed stretch) and what fired.
  const std::optional<ControlLimits>& ChartLimits() const { return limits_; }
  // Every violation in full (worked out when asked: a long recording fires
  // millions), their count and the first the list names.
  std::vector<RuleViolation> Violations() const;
  size_t ViolationCount() const { return violations_.count; }
  const std::vector<RuleViolation>& ListedViolations() const { return violations_.first; }
  const Recording& Shown() const { return recording_; }
  // What a report of the shown stretch takes.
  QString HeaderText() const;
  const std::vector<double>& ShownValues() const { return Values(); }
  SampleRange ShownRange() const { return range_; }
  QString UnitText() const { return Unit(); }
  bool InMillimetres() const { return Millimetres(); }
  std::optional<Band> ShownBand() const { return BandInUnit(); }
  // The gauge study's part in mm; none unless both are given.
  std::optional<std::pair<double, double>> StudyPart() const;

 private:
  void BuildControls(const ViewerSettings& settings);
  void ShowHeader(const QString& path);
  void DrawTimePlot();
  // The series as each plot's key axis shows them now, per pixel column.
  void SampleTimePlot();
  void SampleControlChart();
  void SampleMovingRange();
  // Where sample i stands on the time axis, and back.
  double KeyAt(size_t i) const;
  size_t NearestSample(double x) const;
  SampleRange SamplesShown(double from, double to) const;
  // Statistics, histogram and study of the samples in the time plot's range.
  void RefreshRange();
  void ScheduleRefresh();
  // The I-MR chart of the whole recording, its limits from the zoomed range.
  void DrawControlChart();
  // The limits from the zoomed range and the points that fire a rule.
  void MarkViolations();
  void SaveUnderPointer();
  // The report of the shown stretch to a PDF file the user chooses.
  void SaveReport();
  bool Millimetres() const;
  const std::vector<double>& Values() const;
  QString Unit() const;
  std::optional<Band> BandInUnit() const;
  // The step between two neighbouring values (a pixel, or its millimetres).
  double Quantum() const;

  Recording recording_;
  QString path_;
  QLabel* info_ = nullptr;
  QLabel* message_ = nullptr;
  QCheckBox* mmSwitch_ = nullptr;
  QCustomPlot* timePlot_ = nullptr;
  // Where each sample stands on the time axis. A timed recording's samples
  // stand at their interval from the header; a triggered one's samples by
  // number, their recorded time of day in the axis labels: the file keeps
  // whole seconds only, which would pile many triggers onto one second.
  bool bySampleNumber_ = false;
  QCustomPlot* histogramPlot_ = nullptr;
  QCustomPlot* controlPlot_ = nullptr;
  QCustomPlot* movingRangePlot_ = nullptr;
  QLabel* violationsList_ = nullptr;
  std::optional<ControlLimits> limits_;
  ViolationSummary violations_;
  // What the chart's limits and marks were worked out for: the unit and the
  // baseline; a refresh with the same ones leaves them.
  std::optional<std::tuple<bool, size_t, size_t>> chartFor_;
  QLabel* statistics_ = nullptr;
  QLabel* study_ = nullptr;
  QDoubleSpinBox* setpoint_ = nullptr;
  QDoubleSpinBox* upper_ = nullptr;
  QDoubleSpinBox* lower_ = nullptr;
  QDoubleSpinBox* reference_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  PlotExplorer* timeExplorer_ = nullptr;
  PlotExplorer* histogramExplorer_ = nullptr;
  QString lastSaveDir_;
  // What the statistics line, the histogram and a saved table describe.
  SampleRange range_;
  Histogram histogram_;
  RunningStats histogramStats_;
  // The value axis that shows every value and the band.
  std::pair<double, double> fullValues_{0.0, 1.0};
};

}  // namespace torix
