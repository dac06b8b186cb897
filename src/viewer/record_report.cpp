/*
 * Renders the record a viewer is showing onto one A4 page and stores it as a PDF.
 * WriteRecordReport first turns down what cannot be reported, then takes the figures from the
 * viewer's shown range and passes text and plots to Page, whose cursor only moves down, so the
 * order of calls is the order on paper. The document is built in memory and reaches the disk once
 * it is complete. An empty result means success, otherwise it is the reason to show.
 */
#include "viewer/record_report.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageSize>
#include <QPdfWriter>
#include <qcustomplot.h>

#include <span>

#include "platform/file_access.h"
#include "recording/control_chart.h"
#include "recording/gauge_study.h"
#include "recording/range_statistics.h"
#include "records/running_stats.h"
#include "viewer/record_viewer.h"

namespace torix {
namespace {

// Device pixels per inch of the page: the plots draw in these, as on screen.
constexpr int kResolution = 96;
// The only border there is, since the writer's own margins are set to zero; it is also where the
// first line starts.
constexpr int kMargin = 40;
// Caps the one list whose length depends on the data. Nothing here starts a second page, so
// whatever is added must fit the sheet's height, about 1123 pixels at this resolution.
constexpr size_t kListedViolations = 8;
// Figures with enough places to be checked against torix-cli.
constexpr int kFigureDecimals = 6;

QString Figure(double value) { return QString::number(value, 'f', kFigureDecimals); }

// Lines of text and plots down one page.
class Page {
 public:
  Page(QCPPainter& painter, int width) : painter_(painter), width_(width) {}

  // The cursor marks the top of the free space while drawText expects a baseline, hence the ascent
  // before drawing and the descent after. The metrics are taken for the painter's device, so that
  // the point size is measured at the PDF's resolution and not the screen's. Text is not wrapped.
  void Line(const QString& text, int pointSize = 8, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    painter_.setFont(font);
    const QFontMetrics metrics(font, painter_.device());
    y_ += metrics.ascent();
    painter_.drawText(kMargin, y_, text);
    y_ += metrics.descent() + 1;
  }
  void Gap(int pixels) { y_ += pixels; }
  // Plots side by side, the page's width shared by their weights.
  void Plots(std::initializer_list<std::pair<QCustomPlot*, int>> plots, int height) {
    int total = 0;
    for (const auto& p : plots) total += p.second;
    int x = kMargin;
    const int usable = width_ - 2 * kMargin;
    for (const auto& [plot, weight] : plots) {
      // Integer division may leave a few pixels unused at the right: 714 usable pixels with
      // weights 2 and 3 give 285 and 428.
      const int width = usable * weight / total;
      // Save and restore keep one plot's offset from adding to that of the next.
      painter_.save();
      painter_.translate(x, y_);
      plot->toPainter(&painter_, width, height);
      painter_.restore();
      x += width;
    }
    y_ += height + 4;
  }

 private:
  QCPPainter& painter_;
  int width_;
  int y_ = kMargin;
};

// A dash stands for a figure that does not exist, where the default 0 would read as a result.
QString Optional(bool valid, double value) { return valid ? Figure(value) : QStringLiteral("-"); }

}  // namespace

std::string WriteRecordReport(RecordViewer& viewer, const std::string& pdfPath) {
  const Recording& recording = viewer.Shown();
  if (!recording.isRecord) return recording.problem;
  // Asked before anything is drawn, so a bad path is reported early; the write at the end can
  // still fail and is checked on its own.
  if (const FileResult target = CheckWriteTarget(pdfPath); !target) return target.text();

  const SampleRange range = viewer.ShownRange();
  // A view into the viewer's values, not a copy: a range starting at 100 with 50 samples covers
  // 100 to 149.
  const std::span<const double> values(viewer.ShownValues().data() + range.first, range.size());
  const RunningStats stats = StatisticsOf(values);
  const std::optional<Band> band = viewer.ShownBand();
  const Capability capability =
      band ? CapabilityOf(stats, band->lowerLimit, band->upperLimit) : Capability{};
  const QString unit = viewer.UnitText();

  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    // The inner block ends the painter and then the writer before the buffer is closed and read;
    // until then the PDF is not finished.
    QPdfWriter writer(&pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(kResolution);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("Measurement report"));
    writer.setCreator(QStringLiteral("TORIX-LineView"));
    QCPPainter painter(&writer);
    Page page(painter, writer.width());

    page.Line(QStringLiteral("Measurement report"), 14, true);
    page.Line(viewer.HeaderText());
    const RecordHeader& h = recording.header;
    page.Line(QStringLiteral("Object distance %1 mm, field size %2 mm")
                  .arg(h.objectDistanceMm)
                  .arg(h.fieldSizeMm));
    page.Line(QStringLiteral("Report made %1 UTC")
                  .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    page.Gap(4);

    page.Line(QStringLiteral("Statistics [%1]").arg(unit), 10, true);
    // With a single value StandardDeviation returns 0, which would look like a measured spread, so
    // sigma needs a second value to be printed.
    page.Line(QStringLiteral("N %1   mean %2   sigma %3   min %4   max %5")
                  .arg(stats.count)
                  .arg(Figure(stats.mean))
                  .arg(Optional(stats.count > 1, StandardDeviation(stats)))
                  .arg(Figure(stats.min))
                  .arg(Figure(stats.max)));
    page.Line(QStringLiteral("Cp %1   Cpk %2%3")
                  .arg(Optional(capability.valid, capability.cp))
                  .arg(Optional(capability.valid, capability.cpk))
                  .arg(band ? QString() : QStringLiteral("   (no tolerance band given)")));

    // The study uses the record's millimetre values over the same range, whatever unit the rest of
    // the page is in. A refusal is printed in place of the results and the report goes on.
    if (const auto part = viewer.StudyPart()) {
      page.Line(QStringLiteral("Type-1 gauge study [mm]"), 10, true);
      const std::vector<double>& mm = recording.samples.mm;
      const std::span<const double> studied(mm.data() + range.first, range.size());
      if (auto refused = GaugeStudyRefusal(range.size(), part->second)) {
        page.Line(QString::fromStdString(*refused));
      } else {
        const GaugeStudy study = ComputeGaugeStudy(studied, part->first, part->second);
        page.Line(QStringLiteral("reference %1   tolerance %2   bias %3   sigma %4")
                      .arg(Figure(study.reference))
                      .arg(Figure(study.tolerance))
                      .arg(Figure(study.bias))
                      .arg(Figure(study.sigma)));
        page.Line(QStringLiteral("Cg %1   Cgk %2   (at least 1.33)   verdict %3")
                      .arg(Optional(study.spread, study.cg))
                      .arg(Optional(study.spread, study.cgk))
                      .arg(QString::fromUtf8(GaugeVerdict(study))));
      }
    }

    page.Line(QStringLiteral("Control chart (I-MR) [%1]").arg(unit), 10, true);
    const std::optional<ControlLimits>& limits = viewer.ChartLimits();
    const size_t violations = viewer.ViolationCount();
    if (!limits) {
      page.Line(QStringLiteral("At least two samples are needed."));
    } else {
      // baselineLast is one past the end, so a baseline of 0 and 20 reads "0 to 19".
      page.Line(QStringLiteral("limits from samples %1 to %2   centre %3   sigma %4   UCL %5   LCL %6")
                    .arg(limits->baselineFirst)
                    .arg(limits->baselineLast - 1)
                    .arg(Figure(limits->centre))
                    .arg(Figure(limits->sigma))
                    .arg(Figure(limits->ucl))
                    .arg(Figure(limits->lcl)));
      page.Line(QStringLiteral("MR-bar %1   MR UCL %2   rule violations %3")
                    .arg(Figure(limits->mrBar))
                    .arg(Figure(limits->mrUcl))
                    .arg(violations));
      // A violation's index counts from the start of the recording, not of the shown range, so it
      // goes into the full time series without an offset.
      const std::vector<double>& time = recording.samples.timeS;
      const std::vector<RuleViolation>& listed = viewer.ListedViolations();
      for (size_t i = 0; i < listed.size() && i < kListedViolations; ++i) {
        const RuleViolation& v = listed[i];
        page.Line(QStringLiteral("rule %1 (%2)   sample %3   %4 s   %5")
                      .arg(v.rule)
                      .arg(QString::fromUtf8(RuleText(v.rule)))
                      .arg(v.index)
                      .arg(time[v.index], 0, 'f', 1)
                      .arg(Figure(v.value)));
      }
      // The remainder comes from the full count, not from the list: 11 violations print 8 lines
      // and "and 3 more". The comparison also keeps the unsigned subtraction from wrapping.
      if (violations > kListedViolations) {
        page.Line(QStringLiteral("... and %1 more").arg(violations - kListedViolations));
      }
    }
    page.Gap(6);
    // The three rows take 552 pixels with their spacing, and are drawn even when there were too
    // few samples for control limits.
    page.Plots({{viewer.TimePlot(), 1}}, 230);
    page.Plots({{viewer.HistogramPlot(), 2}, {viewer.ControlChart(), 3}}, 200);
    page.Plots({{viewer.MovingRangeChart(), 1}}, 110);
    page.Gap(24);
    page.Line(QStringLiteral("Checked by: ______________________   Date: ______________   "
                             "Signature: ______________________"),
              9);
  }
  pdf.close();
  // The string carries its own length, so zero bytes inside the PDF do not cut it short.
  if (const FileResult written = ReplaceFile(pdfPath, pdf.data().toStdString()); !written) {
    return written.text();
  }
  return "";
}

}  // namespace torix
