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
#include "viewer/plot_explorer.h"
#include "viewer/record_report.h"

namespace torix {
namespace {

// Whole sample numbers on the axis, each labelled with the number and the
// time of day the file recorded for it.
class SampleClockTicker final : public QCPAxisTicker {
 public:
  explicit SampleClockTicker(const std::vector<int32_t>& clocks) : clocks_(clocks) {}

 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, std::ceil(QCPAxisTicker::getTickStep(range)));
  }
  int getSubTickCount(double tickStep) override { return tickStep >= 5.0 ? 4 : 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    const double number = std::round(tick);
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
constexpr double kMarginShare = 0.05;
constexpr int kPixelDecimals = 0;
constexpr int kMmDecimals = 3;  // the record file's micrometres

QString Text(const std::string& text) { return QString::fromStdString(text); }

QCPItemStraightLine* NewLine(QCustomPlot* plot, const QColor& colour, Qt::PenStyle style) {
  auto* line = new QCPItemStraightLine(plot);
  line->setPen(QPen(colour, 1, style));
  line->setVisible(false);
  return line;
}

// A horizontal line at y (time plot) or a vertical one at x (histogram).
void PlaceLine(QCPItemStraightLine* line, bool horizontal, double at, bool visible) {
  if (horizontal) {
    line->point1->setCoords(0, at);
    line->point2->setCoords(1, at);
  } else {
    line->point1->setCoords(at, 0);
    line->point2->setCoords(at, 1);
  }
  line->setVisible(visible);
}

QDoubleSpinBox* NewField(double max, int decimals, const QString& none) {
  auto* field = new QDoubleSpinBox;
  field->setRange(0.0, max);
  field->setDecimals(decimals);
  // 0 stands for "not given": a setpoint or a tolerance width is never 0.
  field->setSpecialValueText(none);
  field->setKeyboardTracking(false);
  field->setMinimumWidth(90);
  return field;
}

QCPRange Padded(double low, double high) {
  if (!(high > low)) return QCPRange(low - 1.0, high + 1.0);
  const double pad = (high - low) * kMarginShare;
  return QCPRange(low - pad, high + pad);
}

}  // namespace

RecordViewer::RecordViewer(const ViewerSettings& settings, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Recording"));
  resize(1000, 760);
  BuildControls(settings);
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  connect(refreshTimer_, &QTimer::timeout, this, &RecordViewer::RefreshRange);
  auto* save = new QShortcut(QKeySequence::Save, this);
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, &RecordViewer::SaveUnderPointer);
  auto* report = new QShortcut(QKeySequence::Print, this);
  report->setContext(Qt::WindowShortcut);
  connect(report, &QShortcut::activated, this, &RecordViewer::SaveReport);
}

void RecordViewer::SaveReport() {
  if (!recording_.isRecord) return;
  const QString dir = lastSaveDir_.isEmpty() ? QFileInfo(path_).absolutePath() : lastSaveDir_;
  const QString suggested = dir + QLatin1Char('/') + QFileInfo(path_).completeBaseName() +
                            QStringLiteral("-report.pdf");
  const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save the report"),
                                                      suggested, QStringLiteral("PDF (*.pdf)"));
  if (chosen.isEmpty()) return;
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
  timePlot_->addGraph();
  timePlot_->graph(0)->setPen(QPen(kValueColour, 1));
  timePlot_->xAxis->setLabel(QStringLiteral("Time [s]"));
  histogramPlot_ = new QCustomPlot;
  histogramPlot_->setObjectName(QStringLiteral("recordHistogram"));
  auto* bars = new QCPBars(histogramPlot_->xAxis, histogramPlot_->yAxis);
  bars->setPen(QPen(kBarEdgeColour, 1));
  bars->setBrush(kBarColour);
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
  controlPlot_->addGraph();
  controlPlot_->graph(0)->setPen(QPen(kChartColour, 1));
  controlPlot_->addGraph();  // the points that fire a rule
  controlPlot_->graph(1)->setLineStyle(QCPGraph::lsNone);
  controlPlot_->graph(1)->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssCircle, kValueColour, kValueColour, 6));
  controlPlot_->yAxis->setLabel(QStringLiteral("Individuals"));
  movingRangePlot_ = new QCustomPlot;
  movingRangePlot_->setObjectName(QStringLiteral("recordMovingRange"));
  movingRangePlot_->addGraph();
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
    if (field == reference_) fields->addSpacing(24);
    fields->addWidget(new QLabel(QString::fromUtf8(label)));
    fields->addWidget(field);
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
  connect(timePlot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &RecordViewer::ScheduleRefresh);

  timeExplorer_ = new PlotExplorer(
      timePlot_,
      [this](double x, double) -> QString {
        const RecordSamples& s = recording_.samples;
        if (s.size() == 0) return {};
        // The sample nearest in time.
        auto it = std::lower_bound(plotX_.begin(), plotX_.end(), x);
        if (it == plotX_.end()) --it;
        if (it != plotX_.begin() && x - *(it - 1) < *it - x) --it;
        const auto i = static_cast<size_t>(it - plotX_.begin());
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

const std::vector<double>& RecordViewer::Values() const {
  return Millimetres() ? recording_.samples.mm : recording_.samples.pixels;
}

QString RecordViewer::Unit() const { return Millimetres() ? QStringLiteral("mm") : QStringLiteral("pixel"); }

double RecordViewer::Quantum() const {
  if (!Millimetres()) return 1.0;
  return recording_.header.slopeUmPerPixel > 0.0 ? recording_.header.slopeUmPerPixel / 1000.0 : 0.0;
}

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
  bySampleNumber_ = recording_.isRecord && !(recording_.header.intervalS > 0.0);
  plotX_ = s.timeS;
  for (size_t i = 0; bySampleNumber_ && i < plotX_.size(); ++i) plotX_[i] = static_cast<double>(i + 1);
  if (bySampleNumber_) {
    timePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new SampleClockTicker(s.clockS)));
    timePlot_->xAxis->setLabel(QStringLiteral("Sample (recorded time)"));
  } else {
    timePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    timePlot_->xAxis->setLabel(QStringLiteral("Time [s]"));
  }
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

void RecordViewer::DrawTimePlot() {
  const RecordSamples& s = recording_.samples;
  const std::vector<double>& values = Values();
  QVector<QCPGraphData> data(static_cast<qsizetype>(s.size()));
  double low = 0.0;
  double high = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    data[static_cast<qsizetype>(i)] = QCPGraphData(plotX_[i], values[i]);
    low = i == 0 ? values[i] : std::min(low, values[i]);
    high = i == 0 ? values[i] : std::max(high, values[i]);
  }
  timePlot_->graph(0)->data()->set(data, /*alreadySorted=*/true);
  const std::optional<Band> band = BandInUnit();
  if (band && s.size() > 0) {
    low = std::min(low, band->lowerLimit);
    high = std::max(high, band->upperLimit);
  }
  const double limits[3] = {band ? band->setpoint : 0.0, band ? band->upperLimit : 0.0,
                            band ? band->lowerLimit : 0.0};
  for (QCustomPlot* plot : {timePlot_, histogramPlot_}) {
    for (int i = 0; i < 3; ++i) {
      PlaceLine(qobject_cast<QCPItemStraightLine*>(plot->item(i)), plot == timePlot_, limits[i],
                band.has_value());
    }
  }
  timePlot_->yAxis->setLabel(QStringLiteral("Measurement-Value [%1]").arg(Unit()));
  histogramPlot_->xAxis->setLabel(QStringLiteral("Measurement-Value [%1]").arg(Unit()));
  const QCPRange full = Padded(low, high);
  fullValues_ = {full.lower, full.upper};
  // A new unit or band: the value axis shows all of it again.
  timePlot_->yAxis->setRange(full);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
}

void RecordViewer::ShowWhole() {
  const RecordSamples& s = recording_.samples;
  const double end = s.size() > 0 ? plotX_.back() : 1.0;
  const double start = s.size() > 0 ? std::min(0.0, plotX_.front()) : 0.0;
  timePlot_->xAxis->setRange(start, end > start ? end : start + 1.0);
  timePlot_->yAxis->setRange(fullValues_.first, fullValues_.second);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
  ScheduleRefresh();
}

void RecordViewer::ZoomTime(double fromS, double toS) {
  timePlot_->xAxis->setRange(fromS, toS);
  timePlot_->replot(QCustomPlot::rpQueuedReplot);
  RefreshRange();
}

void RecordViewer::ScheduleRefresh() {
  // A drag moves the range many times between two paints: one refresh each.
  refreshTimer_->start(0);
}

void RecordViewer::DrawControlChart() {
  const std::vector<double>& values = Values();
  limits_ = ComputeControlLimits(values, range_.first, range_.last);
  violations_ = limits_ ? FindRuleViolations(values, *limits_) : std::vector<RuleViolation>{};
  QVector<double> index(static_cast<qsizetype>(values.size()));
  QVector<double> ranges(static_cast<qsizetype>(values.size() > 1 ? values.size() - 1 : 0));
  for (size_t i = 0; i < values.size(); ++i) {
    index[static_cast<qsizetype>(i)] = static_cast<double>(i);
    if (i > 0) ranges[static_cast<qsizetype>(i - 1)] = std::fabs(values[i] - values[i - 1]);
  }
  controlPlot_->graph(0)->setData(index, QVector<double>(values.begin(), values.end()), true);
  QVector<double> firedAt;
  QVector<double> firedValue;
  for (const RuleViolation& v : violations_) {
    if (!firedAt.isEmpty() && firedAt.back() == static_cast<double>(v.index)) continue;
    firedAt.push_back(static_cast<double>(v.index));
    firedValue.push_back(v.value);
  }
  controlPlot_->graph(1)->setData(firedAt, firedValue, true);
  movingRangePlot_->graph(0)->setData(index.mid(1), ranges, true);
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
  double mrPeak = limits_ ? limits_->mrUcl : 0.0;
  for (const double r : ranges) mrPeak = std::max(mrPeak, r);
  movingRangePlot_->yAxis->setRange(0.0, mrPeak > 0.0 ? mrPeak * 1.1 : 1.0);
  controlPlot_->replot(QCustomPlot::rpQueuedReplot);
  movingRangePlot_->replot(QCustomPlot::rpQueuedReplot);
  violationsList_->setText(ViolationsText());
}

QString RecordViewer::ViolationsText() const {
  if (!recording_.isRecord) return {};
  if (!limits_) return QStringLiteral("Control chart: at least two samples are needed.");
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
  if (violations_.empty()) return text + QStringLiteral("No rule violated.");
  text += QStringLiteral("%1 rule violations:\n").arg(violations_.size());
  const RecordSamples& s = recording_.samples;
  for (size_t i = 0; i < violations_.size() && i < kListedViolations; ++i) {
    const RuleViolation& v = violations_[i];
    text += QStringLiteral("rule %1  sample %2  %3 s  %4\n")
                .arg(v.rule)
                .arg(v.index)
                .arg(s.timeS[v.index], 0, 'f', 1)
                .arg(v.value, 0, 'f', decimals);
  }
  if (violations_.size() > kListedViolations) {
    text += QStringLiteral("... and %1 more").arg(violations_.size() - kListedViolations);
  }
  return text;
}

void RecordViewer::RefreshRange() {
  refreshTimer_->stop();
  const RecordSamples& s = recording_.samples;
  const QCPRange shown = timePlot_->xAxis->range();
  range_ = SamplesBetween(plotX_, shown.lower, shown.upper);
  const std::span<const double> values(Values().data() + range_.first, range_.size());
  const RunningStats stats = StatisticsOf(values);
  const std::optional<Band> band = BandInUnit();
  const Capability capability =
      band ? CapabilityOf(stats, band->lowerLimit, band->upperLimit) : Capability{};
  char line[200];
  FormatStatistics(line, sizeof line, stats, capability, 1.0, Millimetres() ? kMmDecimals : kPixelDecimals);
  const bool whole = range_.first == 0 && range_.last == s.size();
  QString where = QStringLiteral("Whole recording");
  if (!whole && bySampleNumber_) {
    where = range_.size() == 0 ? QStringLiteral("No sample")
                               : QStringLiteral("Samples %1 to %2").arg(range_.first + 1).arg(range_.last);
  } else if (!whole) {
    where = QStringLiteral("%1 s to %2 s").arg(shown.lower, 0, 'f', 1).arg(shown.upper, 0, 'f', 1);
  }
  statistics_->setText(recording_.isRecord ? QStringLiteral("%1 [%2]: %3").arg(where, Unit(), QString::fromUtf8(line))
                                           : QString());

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
  if (band) {
    from = std::min(from, band->lowerLimit);
    to = std::max(to, band->upperLimit);
  }
  const QCPRange across = Padded(from, to);
  const Curve curve = NormalCurve(stats.mean, StandardDeviation(stats), range_.size(), histogram_.width,
                                  across.lower, across.upper, kCurvePoints);
  histogramPlot_->graph(0)->setData(QVector<double>(curve.x.begin(), curve.x.end()),
                                    QVector<double>(curve.y.begin(), curve.y.end()), true);
  for (const double y : curve.y) peak = std::max(peak, y);
  histogramPlot_->xAxis->setRange(across);
  histogramPlot_->yAxis->setRange(0.0, peak > 0.0 ? peak * 1.1 : 1.0);
  histogramPlot_->replot(QCustomPlot::rpQueuedReplot);
  DrawControlChart();

  QString study;
  if (recording_.isRecord) {
    if (reference_->value() <= 0.0 || tolerance_->value() <= 0.0) {
      study = QStringLiteral("Gauge study: give the reference part's size and its tolerance in mm.");
    } else if (auto refused = GaugeStudyRefusal(range_.size(), tolerance_->value())) {
      study = QStringLiteral("Gauge study: ") + Text(*refused) + QLatin1Char('.');
    } else {
      const std::span<const double> mm(s.mm.data() + range_.first, range_.size());
      study = Text(FormatGaugeStudyLine(ComputeGaugeStudy(mm, reference_->value(), tolerance_->value())));
    }
  }
  study_->setText(study);
}

QString RecordViewer::StatisticsText() const { return statistics_->text(); }
QString RecordViewer::HeaderText() const { return info_->text(); }
std::optional<std::pair<double, double>> RecordViewer::StudyPart() const {
  if (reference_->value() <= 0.0 || tolerance_->value() <= 0.0) return std::nullopt;
  return std::make_pair(reference_->value(), tolerance_->value());
}
QString RecordViewer::StudyText() const { return study_->text(); }
QString RecordViewer::MessageText() const { return message_->isHidden() ? QString() : message_->text(); }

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
  const std::string csvPath =
      picture.dir().filePath(picture.completeBaseName() + QStringLiteral(".csv")).toStdString();
  // Whole files only: a full disk leaves what was there before.
  return ReplaceFile(pngPath.toStdString(), std::string_view(png.constData(), static_cast<size_t>(png.size()))) &&
         ReplaceFile(csvPath, table);
}

void RecordViewer::SaveUnderPointer() {
  QCustomPlot* plot = nullptr;
  for (QCustomPlot* candidate : {timePlot_, histogramPlot_}) {
    if (candidate->isVisible() && candidate->rect().contains(candidate->mapFromGlobal(QCursor::pos()))) {
      plot = candidate;
    }
  }
  if (plot == nullptr) return;
  if (lastSaveDir_.isEmpty()) {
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
