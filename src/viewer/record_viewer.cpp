/*
 * Shows one recording as a time plot, histogram, control chart, statistics and gauge study, and
 * saves pictures, tables or a PDF report. Open reads the file, chooses seconds or sample numbers
 * for the time axis, and draws. From then on the visible part of that axis drives the results: a
 * change of range, unit or input field starts a zero-delay timer, and RefreshRange turns the range
 * into the half-open range_ and recomputes from it. After a change of unit or band, DrawTimePlot
 * has to run before RefreshRange, because it sets the value span and limit lines that the other
 * plots use.
 */
#include "viewer/record_viewer.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "platform/file_access.h"
#include "platform/qt/graph_widgets.h"
#include "recording/gauge_study.h"
#include "recording/range_statistics.h"
#include "viewer/column_sampler.h"
#include "viewer/plot_explorer.h"
#include "viewer/record_report.h"

namespace torix {
namespace {

// Whole sample numbers on the axis, each labelled with the number and the
// time of day the file recorded for it.
class SampleClockTicker final : public QCPAxisTicker {
 public:
  // Keeps a reference, not a copy: the vector must outlive the ticker, and labels follow whatever
  // it holds when they are drawn.
  explicit SampleClockTicker(const std::vector<int32_t>& clocks) : clocks_(clocks) {}

 protected:
  double getTickStep(const QCPRange& range) override {
    // Rounds the library's step up to a whole number of samples, at least one: 0.2 becomes 1 and
    // 2.5 becomes 3. A fractional step would put ticks between samples.
    return std::max(1.0, std::ceil(QCPAxisTicker::getTickStep(range)));
  }
  // Four subticks cut a step into five parts, so at a step of 5 they fall on whole samples. Under
  // smaller steps they would stand between samples, hence none.
  int getSubTickCount(double tickStep) override { return tickStep >= 5.0 ? 4 : 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    const double number = std::round(tick);
    // Ticks can lie outside the recording, since the axis may start at 0 or be dragged past the
    // end. They get an empty label, which also keeps the index below within the vector: tick 1
    // reads clocks_[0].
    if (number < 1.0 || number > static_cast<double>(clocks_.size())) return {};
    return QString::number(static_cast<qlonglong>(number)) + QLatin1Char('\n') +
           QString::fromStdString(FormatClock(clocks_[static_cast<size_t>(number) - 1]));
  }

 private:
  const std::vector<int32_t>& clocks_;
};

// The roll graph's colours: limits dark green, setpoint black, value red.
const QColor kLimitColour(0x00, 0x80, 0x00);
const QColor kSetpointColour(0x00, 0x00, 0x00);
const QColor kValueColour(0xFF, 0x00, 0x00);
const QColor kErrorColour(0xFF, 0x00, 0x00);
const QColor kBarColour(0xA0, 0xC0, 0xE0);
const QColor kBarEdgeColour(0x40, 0x70, 0xA0);
const QColor kCurveColour(0x00, 0x66, 0xFF);
const QColor kChartColour(0x00, 0x00, 0x00);
// The violations the list names before it only counts the rest.
constexpr size_t kListedViolations = 12;

// Bins of the histogram at most (about the square root of the values below that).
constexpr size_t kMaxBins = 60;
constexpr int kCurvePoints = 200;
// Share of the span that Padded adds at either end, not in total.
constexpr double kMarginShare = 0.05;
constexpr int kPixelDecimals = 0;
constexpr int kMmDecimals = 3;  // the record file's micrometres

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The plot owns the item and numbers its items in order of creation. DrawTimePlot and
// DrawControlChart fetch the lines by that number, so the order of the NewLine calls matters. A
// line stays hidden until PlaceLine shows it.
QCPItemStraightLine* NewLine(QCustomPlot* plot, const QColor& colour, Qt::PenStyle style) {
  auto* line = new QCPItemStraightLine(plot);
  line->setPen(QPen(colour, 1, style));
  line->setVisible(false);
  return line;
}

// A horizontal line at y (time plot) or a vertical one at x (histogram).
void PlaceLine(QCPItemStraightLine* line, bool horizontal, double at, bool visible) {
  // A straight-line item runs endlessly through its two points, so the coordinates 0 and 1 only
  // give the direction and need not lie in the visible range.
  if (horizontal) {
    line->point1->setCoords(0, at);
    line->point2->setCoords(1, at);
  } else {
    line->point1->setCoords(at, 0);
    line->point2->setCoords(at, 1);
  }
  line->setVisible(visible);
}

// Made without a parent; the layout it is added to hands it to the window.
QDoubleSpinBox* NewField(double max, int decimals, const QString& none) {
  auto* field = new QDoubleSpinBox;
  field->setRange(0.0, max);
  field->setDecimals(decimals);
  // 0 stands for "not given": a setpoint or a tolerance width is never 0.
  field->setSpecialValueText(none);
  // Typing 1200 reports one change when the entry is finished, not one per digit, which would
  // redraw for 1, 12 and 120 as well.
  field->setKeyboardTracking(false);
  field->setMinimumWidth(90);
  return field;
}

// Widens a span by a twentieth at both ends: 0 to 10 becomes -0.5 to 10.5. An axis needs a span
// above zero, so equal bounds are opened by one each way: 5 and 5 give 4 to 6. The negated test
// sends NaN down that path too.
QCPRange Padded(double low, double high) {
  if (!(high > low)) return QCPRange(low - 1.0, high + 1.0);
  const double pad = (high - low) * kMarginShare;
  return QCPRange(low - pad, high + pad);
}

}  // namespace

RecordViewer::RecordViewer(const ViewerSettings& settings, QWidget* parent) : QWidget(parent) {
  // Closing the window deletes the object, so it has to be created with new, and a pointer kept
  // elsewhere dangles after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Recording"));
  resize(1000, 760);
  // The refresh timer does not exist yet at this point. BuildControls therefore puts the stored
  // settings into the controls before it connects their signals; a handler running here would
  // reach ScheduleRefresh too early.
  BuildControls(settings);
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  connect(refreshTimer_, &QTimer::timeout, this, &RecordViewer::RefreshRange);
  auto* save = new QShortcut(QKeySequence::Save, this);
  // Works while this window is active, whichever of its fields or plots has the focus.
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, &RecordViewer::SaveUnderPointer);
  auto* report = new QShortcut(QKeySequence::Print, this);
  report->setContext(Qt::WindowShortcut);
  connect(report, &QShortcut::activated, this, &RecordViewer::SaveReport);
}

void RecordViewer::SaveReport() {
  if (!recording_.isRecord) return;
  // Starts in the folder last saved to, which SaveUnderPointer shares, else beside the recording.
  const QString dir = lastSaveDir_.isEmpty() ? QFileInfo(path_).absolutePath() : lastSaveDir_;
  const QString suggested = dir + QLatin1Char('/') + QFileInfo(path_).completeBaseName() +
                            QStringLiteral("-report.pdf");
  const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save the report"),
                                                      suggested, QStringLiteral("PDF (*.pdf)"));
  if (chosen.isEmpty()) return;
  // Remembered before the write, so a failed report still leaves the chosen folder as the next
  // suggestion. A cancelled dialog has returned above and changes nothing.
  lastSaveDir_ = QFileInfo(chosen).absolutePath();
  if (const std::string problem = WriteRecordReport(*this, chosen.toStdString()); !problem.empty()) {
    QMessageBox::warning(this, QStringLiteral("Report"),
                         QStringLiteral("%1: %2").arg(chosen, Text(problem)));
  }
}

RecordViewer::~RecordViewer() = default;

void RecordViewer::BuildControls(const ViewerSettings& settings) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  info_ = new QLabel;
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  mmSwitch_ = new QCheckBox(QStringLiteral("Millimetres"));
  mmSwitch_->setChecked(settings.mm);
  auto* reportButton = new QPushButton(QStringLiteral("Report..."));
  reportButton->setObjectName(QStringLiteral("recordReport"));
  reportButton->setToolTip(QStringLiteral("A one-page PDF report of the shown stretch (Ctrl+P)"));
  connect(reportButton, &QPushButton::clicked, this, &RecordViewer::SaveReport);
  top->addWidget(info_, 1);
  top->addWidget(reportButton);
  top->addWidget(mmSwitch_);
  layout->addLayout(top);

  message_ = new QLabel;
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette red = message_->palette();
  red.setColor(QPalette::WindowText, kErrorColour);
  message_->setPalette(red);
  message_->setVisible(false);
  layout->addWidget(message_);

  timePlot_ = new QCustomPlot;
  timePlot_->setObjectName(QStringLiteral("recordTimePlot"));
  // The long series are sampled per pixel column by the viewer itself.
  new SampledGraph(timePlot_->xAxis, timePlot_->yAxis);
  timePlot_->graph(0)->setPen(QPen(kValueColour, 1));
  timePlot_->xAxis->setLabel(QStringLiteral("Time [s]"));
  histogramPlot_ = new QCustomPlot;
  histogramPlot_->setObjectName(QStringLiteral("recordHistogram"));
  // Created before the curve below so that it is plottable(0), which RefreshRange casts to
  // QCPBars. The curve is graph(0) all the same, because that index counts graphs alone.
  auto* bars = new QCPBars(histogramPlot_->xAxis, histogramPlot_->yAxis);
  bars->setPen(QPen(kBarEdgeColour, 1));
  bars->setBrush(kBarColour);
  // The width is in units of the value axis, so a bar spans exactly its bin at any zoom.
  // RefreshRange sets it to the bin width.
  bars->setWidthType(QCPBars::wtPlotCoords);
  histogramPlot_->addGraph();
  histogramPlot_->graph(0)->setPen(QPen(kCurveColour, 2));
  histogramPlot_->yAxis->setLabel(QStringLiteral("Count"));
  // Items 0, 1 and 2 of each plot: setpoint, upper and lower limit.
  for (QCustomPlot* plot : {timePlot_, histogramPlot_}) {
    NewLine(plot, kSetpointColour, Qt::SolidLine);
    NewLine(plot, kLimitColour, Qt::SolidLine);
    NewLine(plot, kLimitColour, Qt::SolidLine);
  }
  controlPlot_ = new QCustomPlot;
  controlPlot_->setObjectName(QStringLiteral("recordControlChart"));
  // Has to come before the addGraph below: SampleControlChart fills graph 0 with the values,
  // MarkViolations fills graph 1 with the marks.
  new SampledGraph(controlPlot_->xAxis, controlPlot_->yAxis);
  controlPlot_->graph(0)->setPen(QPen(kChartColour, 1));
  controlPlot_->addGraph();  // the points that fire a rule
  controlPlot_->graph(1)->setLineStyle(QCPGraph::lsNone);
  controlPlot_->graph(1)->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssCircle, kValueColour, kValueColour, 6));
  controlPlot_->yAxis->setLabel(QStringLiteral("Individuals"));
  movingRangePlot_ = new QCustomPlot;
  movingRangePlot_->setObjectName(QStringLiteral("recordMovingRange"));
  new SampledGraph(movingRangePlot_->xAxis, movingRangePlot_->yAxis);
  movingRangePlot_->graph(0)->setPen(QPen(kChartColour, 1));
  movingRangePlot_->xAxis->setLabel(QStringLiteral("Sample"));
  movingRangePlot_->yAxis->setLabel(QStringLiteral("Moving range"));
  // Items 0, 1 and 2 of the individuals chart: centre line, UCL, LCL; items
  // 0 and 1 of the moving range: its mean and its upper limit.
  NewLine(controlPlot_, kLimitColour, Qt::SolidLine);
  NewLine(controlPlot_, kValueColour, Qt::DashLine);
  NewLine(controlPlot_, kValueColour, Qt::DashLine);
  NewLine(movingRangePlot_, kLimitColour, Qt::SolidLine);
  NewLine(movingRangePlot_, kValueColour, Qt::DashLine);
  violationsList_ = new QLabel;
  violationsList_->setObjectName(QStringLiteral("recordViolations"));
  violationsList_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  violationsList_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  violationsList_->setMinimumWidth(260);

  auto* charts = new QVBoxLayout;
  charts->addWidget(controlPlot_, 3);
  charts->addWidget(movingRangePlot_, 2);
  auto* lower = new QHBoxLayout;
  lower->addWidget(histogramPlot_, 3);
  lower->addLayout(charts, 4);
  lower->addWidget(violationsList_, 2);
  layout->addWidget(timePlot_, 3);
  layout->addLayout(lower, 3);

  statistics_ = new QLabel;
  statistics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(statistics_);

  auto* fields = new QHBoxLayout;
  setpoint_ = NewField(65535.0, 0, QStringLiteral("none"));
  upper_ = NewField(65535.0, 0, QStringLiteral("0"));
  lower_ = NewField(65535.0, 0, QStringLiteral("0"));
  reference_ = NewField(100000.0, 4, QStringLiteral("none"));
  tolerance_ = NewField(100000.0, 4, QStringLiteral("none"));
  // A setting that was not given becomes 0, which the field shows as its special text and which
  // BandInUnit, StudyPart and RefreshRange read back as absent.
  setpoint_->setValue(settings.setpointPx.value_or(0.0));
  upper_->setValue(settings.upperTolerancePx);
  lower_->setValue(settings.lowerTolerancePx);
  reference_->setValue(settings.referenceMm.value_or(0.0));
  tolerance_->setValue(settings.toleranceMm.value_or(0.0));
  const std::pair<const char*, QDoubleSpinBox*> labelled[] = {
      {"Setpoint [pixel]", setpoint_},   {"Upper tol. [pixel]", upper_},
      {"Lower tol. [pixel]", lower_},    {"Reference part [mm]", reference_},
      {"Its tolerance [mm]", tolerance_}};
  for (const auto& [label, field] : labelled) {
    // Sets the two gauge study fields in millimetres apart from the three band fields in pixels.
    if (field == reference_) fields->addSpacing(24);
    fields->addWidget(new QLabel(QString::fromUtf8(label)));
    fields->addWidget(field);
    // The limit lines in the time plot move at once, while the statistics, histogram and charts
    // follow through the timer. DrawTimePlot also resets the value axis but leaves the time range
    // as it was zoomed.
    connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
      DrawTimePlot();
      ScheduleRefresh();
    });
  }
  fields->addStretch(1);
  layout->addLayout(fields);

  study_ = new QLabel;
  study_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(study_);

  connect(mmSwitch_, &QCheckBox::toggled, this, [this] {
    DrawTimePlot();
    ScheduleRefresh();
  });
  // The signal has two overloads; this picks the one that carries the new range alone.
  connect(timePlot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &RecordViewer::ScheduleRefresh);
  // Every replot and every picture lays the plot out first: the columns of
  // the zoomed range at the size it is drawn in.
  connect(timePlot_, &QCustomPlot::afterLayout, this, &RecordViewer::SampleTimePlot);
  connect(controlPlot_, &QCustomPlot::afterLayout, this, &RecordViewer::SampleControlChart);
  connect(movingRangePlot_, &QCustomPlot::afterLayout, this, &RecordViewer::SampleMovingRange);

  timeExplorer_ = new PlotExplorer(
      timePlot_,
      [this](double x, double) -> QString {
        const RecordSamples& s = recording_.samples;
        // An empty text stands for nothing to read out. The test also protects NearestSample,
        // which needs at least one sample.
        if (s.size() == 0) return {};
        const size_t i = NearestSample(x);
        // With sample numbers on the axis there is no useful time in seconds, so that part is left
        // out.
        const QString at = bySampleNumber_ ? QString() : QStringLiteral("%1 s  ").arg(s.timeS[i], 0, 'f', 1);
        return QStringLiteral("%1sample %2 (line %3)  %4   %5 %6")
            .arg(at)
            .arg(i + 1)
            .arg(s.lineNumber[i])
            .arg(Text(FormatClock(s.clockS[i])))
            .arg(Values()[i], 0, 'f', Millimetres() ? kMmDecimals : kPixelDecimals)
            .arg(Unit());
      },
      [this] { ShowWhole(); });
  histogramExplorer_ = new PlotExplorer(
      histogramPlot_,
      [this](double x, double) -> QString {
        const Histogram& h = histogram_;
        // The lower bound is tested before the division, as a negative quotient must not be
        // converted to an unsigned bin number. With first 10 and width 0.25, x = 10.3 gives 1.2,
        // so bin 1, from 10.25 to 10.5.
        if (h.counts.empty() || x < h.first) return {};
        const auto bin = static_cast<size_t>((x - h.first) / h.width);
        if (bin >= h.counts.size()) return {};
        const int decimals = Millimetres() ? kMmDecimals + 1 : 1;
        const double from = h.first + static_cast<double>(bin) * h.width;
        return QStringLiteral("%1 .. %2 %3: %4")
            .arg(from, 0, 'f', decimals)
            .arg(from + h.width, 0, 'f', decimals)
            .arg(Unit())
            .arg(h.counts[bin]);
      },
      [this] { ScheduleRefresh(); });
}

bool RecordViewer::Millimetres() const { return mmSwitch_->isChecked(); }

// Returns a reference into the recording, chosen by the switch at the time of the call. Fetch it
// anew in each method: a held reference would stay with the old unit after a toggle.
const std::vector<double>& RecordViewer::Values() const {
  return Millimetres() ? recording_.samples.mm : recording_.samples.pixels;
}

QString RecordViewer::Unit() const { return Millimetres() ? QStringLiteral("mm") : QStringLiteral("pixel"); }

// The smallest step between two values in the shown unit, which MakeHistogram gets for its bins.
// It is 1 in pixels; a slope of 12.5 µm per pixel gives 0.0125 mm. Without a positive slope it is
// 0, meaning no known step.
double RecordViewer::Quantum() const {
  if (!Millimetres()) return 1.0;
  return recording_.header.slopeUmPerPixel > 0.0 ? recording_.header.slopeUmPerPixel / 1000.0 : 0.0;
}

// Converts setpoint and tolerances from pixels to the shown unit. Setpoint 1000, upper 20, lower
// 10 and a slope of 5 µm per pixel give 5.0, 5.1 and 4.95 mm. The lower tolerance is entered as a
// positive width and subtracted. Callers treat an empty result as no limits: no lines and no
// capability.
std::optional<Band> RecordViewer::BandInUnit() const {
  if (setpoint_->value() <= 0.0) return std::nullopt;
  double scale = 1.0;
  if (Millimetres()) {
    // The band is in pixels; without the sensor's slope it has no millimetres.
    if (!(recording_.header.slopeUmPerPixel > 0.0)) return std::nullopt;
    scale = recording_.header.slopeUmPerPixel / 1000.0;
  }
  const double setpoint = setpoint_->value();
  return Band{setpoint * scale, (setpoint + upper_->value()) * scale, (setpoint - lower_->value()) * scale};
}

bool RecordViewer::Open(const QString& path) {
  path_ = path;
  // MarkViolations skips its work when unit and range are unchanged. A second file of the same
  // length would match the first one's key and keep its limits and marks, so the key is dropped
  // here.
  chartFor_.reset();
  recording_ = ReadRecordFile(path.toStdString());
  setWindowTitle(QStringLiteral("Recording - %1").arg(QFileInfo(path).fileName()));
  ShowHeader(path);
  QStringList notes;
  if (!recording_.isRecord) notes << Text(recording_.problem);
  for (const std::string& note : recording_.notes) notes << Text(note);
  if (recording_.isRecord && recording_.samples.size() == 0) notes << QStringLiteral("The recording holds no samples.");
  message_->setText(notes.join(QLatin1Char('\n')));
  message_->setVisible(!notes.isEmpty());
  timePlot_->setVisible(recording_.isRecord);
  histogramPlot_->setVisible(recording_.isRecord);
  const RecordSamples& s = recording_.samples;
  // A recording without a positive interval is laid out by sample number. This has to be settled
  // before the drawing below, because KeyAt, NearestSample and SamplesShown all branch on it.
  bySampleNumber_ = recording_.isRecord && !(recording_.header.intervalS > 0.0);
  if (bySampleNumber_) {
    // The ticker refers to the vector inside recording_, a member that a later Open assigns to
    // rather than replaces, so the reference stays valid.
    timePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new SampleClockTicker(s.clockS)));
    timePlot_->xAxis->setLabel(QStringLiteral("Sample (recorded time)"));
  } else {
    timePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    timePlot_->xAxis->setLabel(QStringLiteral("Time [s]"));
  }
  // The order counts: DrawTimePlot sets fullValues_, ShowWhole uses it for the value axis and sets
  // the time range, and RefreshRange computes from that range. Calling RefreshRange directly makes
  // the texts ready on return and stops the timer that ShowWhole started.
  DrawTimePlot();
  ShowWhole();
  RefreshRange();
  return recording_.isRecord;
}

void RecordViewer::ShowHeader(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (!recording_.isRecord) {
    info_->setText(name);
    return;
  }
  const RecordHeader& h = recording_.header;
  // Plain decimals: QString::arg(double) would write a planned count of a
  // million as "1e+06".
  const auto plain = [](double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); };
  const QString pace = h.intervalS > 0.0 ? QStringLiteral("every %1 s").arg(plain(h.intervalS))
                                         : QStringLiteral("triggered");
  info_->setText(QStringLiteral("%1: %2 samples of %3, started %4 %5, %6, %7 \u00b5m/pixel")
                     .arg(name)
                     .arg(recording_.samples.size())
                     .arg(plain(h.plannedSamples))
                     .arg(Text(h.date), Text(h.time), pace)
                     .arg(plain(h.slopeUmPerPixel)));
}

// Position of sample i on the time axis: its number counted from 1, or its time in seconds.
// NearestSample and SamplesShown are the way back and must change together with it.
double RecordViewer::KeyAt(size_t i) const {
  return bySampleNumber_ ? static_cast<double>(i + 1) : recording_.samples.timeS[i];
}

// Index of the sample closest to axis position x, clamped to the first and last. The recording
// must not be empty.
size_t RecordViewer::NearestSample(double x) const {
  const size_t count = recording_.samples.size();
  if (bySampleNumber_) {
    if (!(x >= 1.0)) return 0;  // NaN too
    // Clamped as a double before the conversion, so a position far to the right cannot overflow. x
    // = 3.4 rounds to number 3, which is index 2.
    return static_cast<size_t>(std::min(std::round(x), static_cast<double>(count))) - 1;
  }
  const std::vector<double>& t = recording_.samples.timeS;
  // Finds the first time not before x, then steps back if the one before is strictly closer. With
  // times 0, 10 and 20, x = 14 lands on 20 and steps back to 10; x = 15 is a tie and stays at 20.
  // This needs ascending times.
  auto it = std::lower_bound(t.begin(), t.end(), x);
  if (it == t.end()) --it;
  if (it != t.begin() && x - *(it - 1) < *it - x) --it;
  return static_cast<size_t>(it - t.begin());
}

SampleRange RecordViewer::SamplesShown(double from, double to) const {
  if (!bySampleNumber_) return SamplesBetween(recording_.samples.timeS, from, to);
  // Sample i stands at i + 1: the numbers from `from` to `to`.
  if (!(to >= from)) return {};
  const double count = static_cast<double>(recording_.samples.size());
  // The result is half-open and stays within the recording. From 2.3 to 5.7 gives first 2 and last
  // 5, so samples number 3, 4 and 5. Using first as the lower bound for last keeps an out-of-range
  // stretch empty instead of reversed.
  const double first = std::clamp(std::ceil(from) - 1.0, 0.0, count);
  const double last = std::clamp(std::floor(to), first, count);
  return {static_cast<size_t>(first), static_cast<size_t>(last)};
}

void RecordViewer::SampleTimePlot() {
  // A new vector each time: the plot shares the last one.
  QVector<QCPGraphData> sampled;
  const std::vector<double>& values = Values();
  // Reads the axis as it is now, which is why this runs after each layout: the range and the width
  // in pixels decide what is picked.
  SampleForAxis(
      *timePlot_->xAxis, values.size(), [this](size_t i) { return KeyAt(i); },
      [&values](size_t i) { return values[i]; }, &sampled);
  timePlot_->graph(0)->data()->set(sampled, /*alreadySorted=*/true);
}

void RecordViewer::SampleControlChart() {
  QVector<QCPGraphData> sampled;
  const std::vector<double>& values = Values();
  // The key is the index counted from 0, as for the marks in MarkViolations and the axis range in
  // DrawControlChart. Shifting one alone would move the red points off the line.
  SampleForAxis(
      *controlPlot_->xAxis, values.size(), [](size_t i) { return static_cast<double>(i); },
      [&values](size_t i) { return values[i]; }, &sampled);
  controlPlot_->graph(0)->data()->set(sampled, /*alreadySorted=*/true);
}

void RecordViewer::SampleMovingRange() {
  QVector<QCPGraphData> sampled;
  // The moving range of sample i + 1 and the one before it, at i + 1.
  const std::vector<double>& values = Values();
  // Values 5, 8 and 6 give 3 at position 1 and 2 at position 2, one point fewer than samples. The
  // size test keeps the unsigned subtraction from wrapping round on an empty recording.
  SampleForAxis(
      *movingRangePlot_->xAxis, values.size() > 1 ? values.size() - 1 : 0,
      [](size_t i) { return static_cast<double>(i + 1); },
      [&values](size_t i) { return std::fabs(values[i + 1] - values[i]); }, &sampled);
  movingRangePlot_->graph(0)->data()->set(sampled, /*alreadySorted=*/true);
}

// Scales the value axis to the whole recording, not just the shown stretch, and places the band
// lines in both the time plot and the histogram. It replots only the former; RefreshRange replots
// the histogram, so callers let a refresh follow.
void RecordViewer::DrawTimePlot() {
  const RecordSamples& s = recording_.samples;
  const std::vector<double>& values = Values();
  double low = 0.0;
  double high = 0.0;
  if (!values.empty()) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    low = *lowest;
    high = *highest;
  }
  const std::optional<Band> band = BandInUnit();
  // Widens the axis so that both limits stay in view even when no value comes near them.
  if (band && s.size() > 0) {
    low = std::min(low, band->lowerLimit);
    high = std::max(high, band->upperLimit);
  }
  const double limits[3] = {band ? band->setpoint : 0.0, band ? band->upperLimit : 0.0,
                            band ? band->lowerLimit : 0.0};
  for (QCustomPlot* plot : {timePlot_, histogramPlot_}) {
    for (int i = 0; i < 3; ++i) {
      // Values run up the time plot but across the histogram, so the same limit is a horizontal
      // line in one and a vertical one in the other. Without a band the zeros are placed but
      // hidden.
      PlaceLine(qobject_cast<QCPItemStraightLine*>(plot->item(i)), plot == timePlot_, limits[i],
                band.has_value());
    }
  }
  timePlot_->yAxis->setLabel(QStringLiteral("Measurement-Value [%1]").arg(Unit()));
  histogramPlot_->xAxis->setLabel(QStringLiteral("Measurement-Value [%1]").arg(Unit()));
  const QCPRange full = Padded(low, high);
  // Kept for ShowWhole, which restores it after a zoom, and for DrawControlChart, which starts its
  // own value axis from it.
  fullValues_ = {full.lower, full.upper};
  // A new unit or band: the value axis shows all of it again.
  timePlot_->yAxis->setRange(full);
  SampleTimePlot();
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
}

void RecordViewer::ShowWhole() {
  const RecordSamples& s = recording_.samples;
  const double end = s.size() > 0 ? KeyAt(s.size() - 1) : 1.0;
  // The axis starts at 0, or earlier if the first time is negative.
  const double start = s.size() > 0 ? std::min(0.0, KeyAt(0)) : 0.0;
  // A single sample at time 0 would give an axis of no width, which the plot refuses, so it gets 0
  // to 1. An empty recording gets the same.
  timePlot_->xAxis->setRange(start, end > start ? end : start + 1.0);
  timePlot_->yAxis->setRange(fullValues_.first, fullValues_.second);
  SampleTimePlot();
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
  // Asked for explicitly, since setting a range equal to the current one emits no signal.
  ScheduleRefresh();
}

void RecordViewer::ZoomTime(double fromS, double toS) {
  timePlot_->xAxis->setRange(fromS, toS);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
  // Setting the range has already started the timer. The direct call stops it, so the work is done
  // once and the results are ready when this returns.
  RefreshRange();
}

void RecordViewer::ScheduleRefresh() {
  // A drag moves the range many times between two paints: one refresh each.
  refreshTimer_->start(0);
}

// Works out the full list on each call, while the window itself keeps a summary with a capped
// list. It is empty when there are no limits.
std::vector<RuleViolation> RecordViewer::Violations() const {
  return limits_ ? FindRuleViolations(Values(), *limits_) : std::vector<RuleViolation>{};
}

void RecordViewer::MarkViolations() {
  const std::vector<double>& values = Values();
  // Limits and marks depend on the unit and the shown stretch alone for a given file. Editing a
  // tolerance also triggers a refresh but leaves this key equal, which saves another pass over the
  // whole recording.
  const auto chartFor = std::make_tuple(Millimetres(), range_.first, range_.last);
  if (chartFor_ == chartFor) return;
  chartFor_ = chartFor;
  // The limits come from the shown stretch, but the complete series is then held against them.
  // Zooming to a steady stretch thus makes it the baseline for the rest.
  limits_ = ComputeControlLimits(values, range_.first, range_.last);
  violations_ = limits_ ? SummariseRuleViolations(values, *limits_, kListedViolations) : ViolationSummary{};
  // Each point that fired is marked once, however many rules it fired.
  QVector<QCPGraphData> marks;
  marks.reserve(static_cast<qsizetype>(violations_.firedPoints.size()));
  for (const uint32_t i : violations_.firedPoints) marks.append(QCPGraphData(i, values[i]));
  // The plot now holds the marks, so the index list is dropped instead of being kept beside them.
  violations_.firedPoints = {};
  controlPlot_->graph(1)->data()->set(marks, /*alreadySorted=*/true);
}

// Draws the whole recording whatever the time plot is zoomed to; the zoom only moves the limits.
// It needs range_ from RefreshRange and fullValues_ from DrawTimePlot.
void RecordViewer::DrawControlChart() {
  const std::vector<double>& values = Values();
  MarkViolations();
  const double lines[] = {limits_ ? limits_->centre : 0.0, limits_ ? limits_->ucl : 0.0,
                          limits_ ? limits_->lcl : 0.0};
  for (int i = 0; i < 3; ++i) {
    PlaceLine(qobject_cast<QCPItemStraightLine*>(controlPlot_->item(i)), true, lines[i],
              limits_.has_value());
  }
  PlaceLine(qobject_cast<QCPItemStraightLine*>(movingRangePlot_->item(0)), true,
            limits_ ? limits_->mrBar : 0.0, limits_.has_value());
  PlaceLine(qobject_cast<QCPItemStraightLine*>(movingRangePlot_->item(1)), true,
            limits_ ? limits_->mrUcl : 0.0, limits_.has_value());
  // Half a sample is added at both ends before padding: 100 samples span -0.5 to 99.5, padded to
  // -5.5 to 104.5. Both charts get the same range, so a point and its moving range stand one above
  // the other.
  const QCPRange across = Padded(-0.5, std::max<double>(0.5, static_cast<double>(values.size()) - 0.5));
  controlPlot_->xAxis->setRange(across);
  movingRangePlot_->xAxis->setRange(across);
  double low = fullValues_.first;
  double high = fullValues_.second;
  if (limits_) {
    low = std::min(low, limits_->lcl);
    high = std::max(high, limits_->ucl);
  }
  controlPlot_->yAxis->setRange(Padded(low, high));
  // Starts from the upper limit so that its line stays in view when the moving ranges are all
  // smaller.
  double mrPeak = limits_ ? limits_->mrUcl : 0.0;
  for (size_t i = 1; i < values.size(); ++i) mrPeak = std::max(mrPeak, std::fabs(values[i] - values[i - 1]));
  // Sampled after the horizontal ranges are set, because the samplers read them from the axes.
  SampleControlChart();
  SampleMovingRange();
  // Leaves a tenth of headroom. A constant recording has a peak of 0, and the axis falls back to 0
  // to 1.
  movingRangePlot_->yAxis->setRange(0.0, mrPeak > 0.0 ? mrPeak * 1.1 : 1.0);
  controlPlot_->replot(QCustomPlot::rpQueuedReplot);
  movingRangePlot_->replot(QCustomPlot::rpQueuedReplot);
  violationsList_->setText(ViolationsText());
}

QString RecordViewer::ViolationsText() const {
  if (!recording_.isRecord) return {};
  if (!limits_) return QStringLiteral("Control chart: at least two samples are needed.");
  // Centre and limits are calculated, so they are printed with one decimal more than the measured
  // values listed below.
  const int decimals = Millimetres() ? kMmDecimals : kPixelDecimals;
  QString text = QStringLiteral("I-MR limits from samples %1 to %2 [%3]\n"
                                "centre %4  UCL %5  LCL %6\nMR-bar %7  MR UCL %8\n\n")
                     .arg(limits_->baselineFirst)
                     .arg(limits_->baselineLast - 1)
                     .arg(Unit())
                     .arg(limits_->centre, 0, 'f', decimals + 1)
                     .arg(limits_->ucl, 0, 'f', decimals + 1)
                     .arg(limits_->lcl, 0, 'f', decimals + 1)
                     .arg(limits_->mrBar, 0, 'f', decimals + 1)
                     .arg(limits_->mrUcl, 0, 'f', decimals + 1);
  if (violations_.count == 0) return text + QStringLiteral("No rule violated.");
  text += QStringLiteral("%1 rule violations:\n").arg(violations_.count);
  const RecordSamples& s = recording_.samples;
  for (const RuleViolation& v : violations_.first) {
    text += QStringLiteral("rule %1  sample %2  %3 s  %4\n")
                .arg(v.rule)
                .arg(v.index)
                .arg(s.timeS[v.index], 0, 'f', 1)
                .arg(v.value, 0, 'f', decimals);
  }
  // The count covers all violations while the list is capped: 15 found means 12 listed and "...
  // and 3 more". With exactly 12 the line is left out.
  if (violations_.count > kListedViolations) {
    text += QStringLiteral("... and %1 more").arg(violations_.count - kListedViolations);
  }
  return text;
}

// Recomputes what depends on the shown stretch. Stopping the timer first lets a direct call take
// the place of a pending one, so the same range is not worked through twice.
void RecordViewer::RefreshRange() {
  refreshTimer_->stop();
  const RecordSamples& s = recording_.samples;
  const QCPRange shown = timePlot_->xAxis->range();
  range_ = SamplesShown(shown.lower, shown.upper);
  // A view into the recording without a copy; range_ must therefore lie within the current values.
  const std::span<const double> values(Values().data() + range_.first, range_.size());
  const RunningStats stats = StatisticsOf(values);
  const std::optional<Band> band = BandInUnit();
  const Capability capability =
      band ? CapabilityOf(stats, band->lowerLimit, band->upperLimit) : Capability{};
  char line[200];
  FormatStatistics(line, sizeof line, stats, capability, 1.0, Millimetres() ? kMmDecimals : kPixelDecimals);
  const bool whole = range_.first == 0 && range_.last == s.size();
  QString where = QStringLiteral("Whole recording");
  // range_ counts from 0 and excludes its end, the text counts from 1 and includes it: first 2 and
  // last 5 read "Samples 3 to 5". In seconds the text gives the axis bounds, not the times of the
  // outermost samples.
  if (!whole && bySampleNumber_) {
    where = range_.size() == 0 ? QStringLiteral("No sample")
                               : QStringLiteral("Samples %1 to %2").arg(range_.first + 1).arg(range_.last);
  } else if (!whole) {
    where = QStringLiteral("%1 s to %2 s").arg(shown.lower, 0, 'f', 1).arg(shown.upper, 0, 'f', 1);
  }
  statistics_->setText(recording_.isRecord ? QStringLiteral("%1 [%2]: %3").arg(where, Unit(), QString::fromUtf8(line))
                                           : QString());

  // Kept with the histogram so that SavePlot writes the table from the same figures as the
  // picture.
  histogramStats_ = stats;
  histogram_ = MakeHistogram(values, stats.min, stats.max, Quantum(), kMaxBins);
  auto* bars = qobject_cast<QCPBars*>(histogramPlot_->plottable(0));
  QVector<double> keys;
  QVector<double> counts;
  double peak = 0.0;
  for (size_t bin = 0; bin < histogram_.counts.size(); ++bin) {
    keys.push_back(histogram_.Centre(bin));
    counts.push_back(histogram_.counts[bin]);
    peak = std::max(peak, static_cast<double>(histogram_.counts[bin]));
  }
  bars->setWidth(histogram_.width);
  bars->setData(keys, counts, /*alreadySorted=*/true);
  double from = histogram_.first;
  double to = histogram_.first + histogram_.width * static_cast<double>(histogram_.counts.size());
  // Makes room for the limit lines, which may lie outside the bins.
  if (band) {
    from = std::min(from, band->lowerLimit);
    to = std::max(to, band->upperLimit);
  }
  const QCPRange across = Padded(from, to);
  const Curve curve = NormalCurve(stats.mean, StandardDeviation(stats), range_.size(), histogram_.width,
                                  across.lower, across.upper, kCurvePoints);
  histogramPlot_->graph(0)->setData(QVector<double>(curve.x.begin(), curve.x.end()),
                                    QVector<double>(curve.y.begin(), curve.y.end()), true);
  // The curve can rise above the tallest bar, so it counts towards the height too.
  for (const double y : curve.y) peak = std::max(peak, y);
  histogramPlot_->xAxis->setRange(across);
  histogramPlot_->yAxis->setRange(0.0, peak > 0.0 ? peak * 1.1 : 1.0);
  histogramPlot_->replot(QCustomPlot::rpQueuedReplot);
  DrawControlChart();

  QString study;
  if (recording_.isRecord) {
    // The study needs both the size and the tolerance; 0 in either means not given. A refusal,
    // which depends on the number of samples and the tolerance, is shown in place of a result.
    if (reference_->value() <= 0.0 || tolerance_->value() <= 0.0) {
      study = QStringLiteral("Gauge study: give the reference part's size and its tolerance in mm.");
    } else if (auto refused = GaugeStudyRefusal(range_.size(), tolerance_->value())) {
      study = QStringLiteral("Gauge study: ") + Text(*refused) + QLatin1Char('.');
    } else {
      // Taken from the millimetre values whichever unit is displayed, since the reference part is
      // given in millimetres.
      const std::span<const double> mm(s.mm.data() + range_.first, range_.size());
      study = Text(FormatGaugeStudyLine(ComputeGaugeStudy(mm, reference_->value(), tolerance_->value())));
    }
  }
  study_->setText(study);
}

QString RecordViewer::StatisticsText() const { return statistics_->text(); }
QString RecordViewer::HeaderText() const { return info_->text(); }
// Empty unless both fields are filled, the same condition under which RefreshRange goes on to the
// study.
std::optional<std::pair<double, double>> RecordViewer::StudyPart() const {
  if (reference_->value() <= 0.0 || tolerance_->value() <= 0.0) return std::nullopt;
  return std::make_pair(reference_->value(), tolerance_->value());
}
QString RecordViewer::StudyText() const { return study_->text(); }
// Asks whether the label was hidden on purpose, not whether it is on screen, so the text is also
// there before the window is first shown.
QString RecordViewer::MessageText() const { return message_->isHidden() ? QString() : message_->text(); }

// Writes a picture and, beside it, a CSV table of the same name. A plot other than the time plot
// is treated as the histogram.
bool RecordViewer::SavePlot(QCustomPlot* plot, const QString& pngPath) {
  if (refreshTimer_->isActive()) RefreshRange();  // the table matches the picture
  std::string table;
  if (plot == timePlot_) {
    table = FormatTimeSeriesCsv(recording_.samples.timeS, Values(), range_.first, range_.last,
                                Unit().toStdString(), BandInUnit());
  } else {
    table = FormatHistogramCsv(histogram_, Unit().toStdString(), histogramStats_.mean,
                               StandardDeviation(histogramStats_), range_.size());
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  (plot == timePlot_ ? timeExplorer_ : histogramExplorer_)->HideReadout();
  if (!plot->toPixmap().save(&buffer, "PNG")) return false;
  const QFileInfo picture(pngPath);
  // Only the last suffix is exchanged: "line.1_time.png" gets "line.1_time.csv".
  const std::string csvPath =
      picture.dir().filePath(picture.completeBaseName() + QStringLiteral(".csv")).toStdString();
  // Whole files only: a full disk leaves what was there before.
  return ReplaceFile(pngPath.toStdString(), std::string_view(png.constData(), static_cast<size_t>(png.size()))) &&
         ReplaceFile(csvPath, table);
}

void RecordViewer::SaveUnderPointer() {
  QCustomPlot* plot = nullptr;
  for (QCustomPlot* candidate : {timePlot_, histogramPlot_}) {
    // Only the time plot and the histogram can be saved this way; with the pointer elsewhere the
    // shortcut does nothing. The visibility test leaves out plots that Open hid because the file
    // is no recording.
    if (candidate->isVisible() && candidate->rect().contains(candidate->mapFromGlobal(QCursor::pos()))) {
      plot = candidate;
    }
  }
  if (plot == nullptr) return;
  if (lastSaveDir_.isEmpty()) {
    // The first save suggests the documents folder, or the home folder where the system names
    // none.
    lastSaveDir_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (lastSaveDir_.isEmpty()) lastSaveDir_ = QDir::homePath();
  }
  const QString name = QFileInfo(path_).completeBaseName() + QLatin1Char('_') +
                       (plot == timePlot_ ? QStringLiteral("time") : QStringLiteral("histogram")) +
                       QStringLiteral(".png");
  const QString path = AskGraphPngPath(this, QDir(lastSaveDir_).filePath(name));
  if (path.isEmpty()) return;
  lastSaveDir_ = QFileInfo(path).absolutePath();
  if (!SavePlot(plot, path)) {
    QMessageBox::warning(this, QStringLiteral("Save graph"),
                         QStringLiteral("The graph could not be saved as %1.").arg(path));
  }
}

}  // namespace torix
