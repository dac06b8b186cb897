// The recording viewer on Qt's offscreen platform: what it shows of a good
// file, of a cut one and of one that is no record file; zooming, the unit
// switch, the read-out and saving; and the program's --view --screenshot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <qcustomplot.h>

#include "app/app.h"
#include "app/monitor/record_file_box.h"
#include "app/program.h"
#include "monitor/record_file.h"
#include "platform/qt/qt_platform.h"
#include "support/file_text.h"
#include "support/program_dir.h"
#include "support/test_application.h"
#include "viewer/plot_explorer.h"
#include "viewer/record_viewer.h"
#include "viewer/viewer_program.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// A timed recording of n samples, one a second, as the recorder writes it:
// 600 to 604 pixels over and over, 0.125 mm a pixel.
std::string Recording(int n) {
  // The header has to agree with the lines below it: sampleCount is the number of lines appended,
  // and umSlope carries the same 125 per pixel that measValueUm uses.
  RecordHeaderValues h;
  h.start = {2016, 3, 17, 12, 0, 0};
  h.intervalS = 1.0;
  h.sampleCount = n;
  h.umSlope = 125 * 16384;
  std::string text = FormatRecordHeader(h);
  for (int i = 0; i < n; ++i) {
    RecordSample s;
    // Sample i is stamped i + 1 seconds after the start, so sample 1 reads 12:00:01 and sample 100
    // reads 12:01:40. Minutes do not carry into the hour, so n must stay below 3600.
    s.time = {2016, 3, 17, 12, (i + 1) / 60, (i + 1) % 60};
    s.measValue = static_cast<uint16_t>(600 + i % 5);
    s.edgeCount = 2;
    s.measValueUm = s.measValue * 125u;
    char line[kRecordLineCapacity];
    // FormatRecordLine fills the buffer and returns the length, and append takes just that many
    // characters, so nothing left in the rest of the buffer gets into the text.
    text.append(line, FormatRecordLine(s, line));
  }
  return text;
}

// Gives each test an empty folder of its own. The process id in the name keeps parallel runs
// apart, and TearDown removes the folder before the next test in the same process reuses the name.
class RecordViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before a test builds its first widget.
    testing::Application();
    dir = fs::temp_directory_path() / ("torix-viewer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so the file is flushed and closed at the end of that statement,
  // before the caller gets the path and opens it.
  QString Write(const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return QString::fromStdString((dir / name).string());
  }

  fs::path dir;
};

TEST_F(RecordViewerTest, ShowsTheWholeRecordingOrTheZoomedStretch) {
  ViewerSettings settings;
  settings.setpointPx = 602;
  settings.upperTolerancePx = 6;
  settings.lowerTolerancePx = 6;
  settings.referenceMm = 75.2;
  settings.toleranceMm = 10.0;
  RecordViewer viewer(settings);
  ASSERT_TRUE(viewer.Open(Write("good.dat", Recording(100))));
  EXPECT_EQ(viewer.MessageText().toStdString(), "");
  // 600..604 evenly: mean 602, s = sqrt(2 * 100 / 99); Cp = 12 / 6s.
  EXPECT_EQ(viewer.StatisticsText().toStdString(),
            "Whole recording [pixel]: N 100 mean 602.00 \u03c3 1.42 min 600 max 604 Cp 1.41 Cpk 1.41");
  // The study works in millimetres even while the plot shows pixels: the mean of 602 pixels is
  // 75.25 mm, 0.05 above the reference. Cg = 0.2 * 10 / (6 * 0.1777) = 1.88, and Cgk = (0.1 * 10 -
  // 0.05) / (3 * 0.1777) = 1.78.
  EXPECT_EQ(viewer.StudyText().toStdString(),
            "Gauge study (N 100): Cg 1.88  Cgk 1.78  bias +0.0500 mm  \u03c3 0.1777 mm: capable");

  viewer.ZoomTime(10.5, 13.5);  // samples 11, 12, 13: 600, 601, 602
  // The band is 596 to 608, and the mean of 601 lies nearer its lower end: Cpk = (601 - 596) / (3
  // * 1.00) = 1.67, while Cp = 12 / 6 = 2.00.
  EXPECT_EQ(viewer.StatisticsText().toStdString(),
            "10.5 s to 13.5 s [pixel]: N 3 mean 601.00 \u03c3 1.00 min 600 max 602 Cp 2.00 Cpk 1.67");
  EXPECT_EQ(viewer.StudyText().toStdString(), "Gauge study: a gauge study needs at least 25 measurements, not 3.");

  // The unit switch: the same samples in millimetres, the band with them.
  viewer.findChild<QCheckBox*>()->setChecked(true);
  // Zooming again fixes the stretch, so the check does not depend on what the unit switch does to
  // the zoom. Cp and Cpk stay the same because band and spread scale alike: 1.5 mm / (6 * 0.125
  // mm) = 2.00.
  viewer.ZoomTime(10.5, 13.5);
  EXPECT_EQ(viewer.StatisticsText().toStdString(),
            "10.5 s to 13.5 s [mm]: N 3 mean 75.12500 \u03c3 0.12500 min 75.000 max 75.250 Cp 2.00 Cpk 1.67");

  // The read-out names the sample under the pointer.
  QCustomPlot* plot = viewer.TimePlot();
  // coordToPixel is only meaningful once the plot has its final size, so the window is shown, laid
  // out and replotted before a pointer position is worked out.
  viewer.resize(1000, 700);
  viewer.show();
  QApplication::processEvents();
  plot->replot();
  auto* explorer = plot->findChild<PlotExplorer*>();
  ASSERT_NE(explorer, nullptr);
  explorer->PointAt(QPointF(plot->xAxis->coordToPixel(12.0), plot->yAxis->coordToPixel(75.1)));
  EXPECT_EQ(explorer->ReadoutText().toStdString(), "12.0 s  sample 12 (line 20)  12:00:12   75.125 mm");

  // A left double click shows everything again.
  viewer.ShowWhole();
  QApplication::processEvents();
  EXPECT_TRUE(viewer.StatisticsText().startsWith("Whole recording [mm]: N 100 ")) << viewer.StatisticsText().toStdString();
}

// The header's numbers as the recorder wrote them, never in exponent form.
TEST_F(RecordViewerTest, TheInfoLineWritesWholeNumbers) {
  RecordHeaderValues h;
  h.start = {2016, 3, 17, 12, 0, 0};
  h.intervalS = 3600.0;
  h.sampleCount = 1000000;
  h.umSlope = 2000000;  // 122.0703125 µm/pixel
  RecordSample s;
  s.time = {2016, 3, 17, 13, 0, 0};
  s.measValue = 600;
  s.edgeCount = 2;
  char line[kRecordLineCapacity];
  std::string text = FormatRecordHeader(h);
  text.append(line, FormatRecordLine(s, line));
  RecordViewer viewer(ViewerSettings{});
  ASSERT_TRUE(viewer.Open(Write("million.dat", text)));
  EXPECT_EQ(viewer.HeaderText().toStdString(),
            "million.dat: 1 samples of 1000000, started 03-17-2016 12:00:00, every 3600 s, "
            "122.0703125 \u00b5m/pixel");
}

TEST_F(RecordViewerTest, TheControlChartTakesItsLimitsFromTheZoomedStretch) {
  RecordViewer viewer(ViewerSettings{});
  ASSERT_TRUE(viewer.Open(Write("good.dat", Recording(100))));
  auto ruleOneAt = [&viewer] {
    std::vector<size_t> at;
    for (const RuleViolation& v : viewer.Violations()) {
      if (v.rule == 1) at.push_back(v.index);
    }
    return at;
  };
  // The whole file: 600..604 over and over stays inside its own limits.
  ASSERT_TRUE(viewer.ChartLimits().has_value());
  EXPECT_DOUBLE_EQ(viewer.ChartLimits()->centre, 602.0);
  EXPECT_TRUE(ruleOneAt().empty());

  // Samples 600, 601, 602 as the baseline: centre 601, sigma 1 / 1.128, so
  // every 604 of the file lies beyond 3 sigma.
  viewer.ZoomTime(10.5, 13.5);
  ASSERT_TRUE(viewer.ChartLimits().has_value());
  EXPECT_EQ(viewer.ChartLimits()->baselineFirst, 10u);
  EXPECT_EQ(viewer.ChartLimits()->baselineLast, 13u);
  EXPECT_DOUBLE_EQ(viewer.ChartLimits()->ucl, 601.0 + 3.0 / 1.128);
  const std::vector<size_t> fired = ruleOneAt();
  ASSERT_EQ(fired.size(), 20u);
  for (size_t k = 0; k < fired.size(); ++k) EXPECT_EQ(fired[k], 4 + 5 * k);
  const std::string list = viewer.ViolationsText().toStdString();
  EXPECT_EQ(list.rfind("I-MR limits from samples 10 to 12 [pixel]\n", 0), 0u) << list;
  EXPECT_NE(list.find("rule 1  sample 4  5.0 s  604\n"), std::string::npos) << list;
  // The chart marks each point that fired once, however many rules it fired.
  std::vector<size_t> marked;
  for (const RuleViolation& v : viewer.Violations()) {
    if (marked.empty() || marked.back() != v.index) marked.push_back(v.index);
  }
  EXPECT_EQ(viewer.ControlChart()->graph(1)->dataCount(), static_cast<int>(marked.size()));
}

// Triggered samples carry their time of day to the second only: several
// triggers in one second would stand on one spot and draw a staircase. They
// go by number, labelled with the time recorded for each; a timed recording
// keeps its interval from the header.
TEST_F(RecordViewerTest, ATriggeredRecordingGoesBySampleNumberWithItsTimesAsLabels) {
  RecordHeaderValues h;
  h.start = {2016, 3, 17, 12, 0, 0};
  h.sampleCount = 9;
  std::string text = FormatRecordHeader(h);
  for (int i = 0; i < 9; ++i) {
    RecordSample s;
    s.time = {2016, 3, 17, 12, 0, 1 + i / 3};  // three triggers a second
    s.measValue = static_cast<uint16_t>(600 + i);
    char line[kRecordLineCapacity];
    text.append(line, FormatRecordLine(s, line));
  }
  RecordViewer viewer(ViewerSettings{});
  ASSERT_TRUE(viewer.Open(Write("trig.dat", text)));
  QCustomPlot* plot = viewer.TimePlot();
  plot->replot();  // the plot holds the points of its columns once laid out
  const auto data = plot->graph(0)->data();
  ASSERT_EQ(data->size(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(data->at(i)->key, i + 1.0) << i;
  QStringList labels;
  for (const QString& label : plot->xAxis->tickVectorLabels()) {
    if (!label.isEmpty()) labels << label;
  }
  EXPECT_TRUE(labels.contains(QStringLiteral("4\n12:00:02"))) << labels.join(QStringLiteral(" | ")).toStdString();
  for (const double tick : plot->xAxis->tickVector()) EXPECT_EQ(tick, std::round(tick));
  // A stretch of samples is a stretch of numbers.
  viewer.ZoomTime(3.5, 6.5);
  EXPECT_EQ(viewer.StatisticsText().toStdString().rfind("Samples 4 to 6 [pixel]: N 3 mean 604.00", 0), 0u)
      << viewer.StatisticsText().toStdString();

  RecordViewer timed(ViewerSettings{});
  ASSERT_TRUE(timed.Open(Write("timed.dat", Recording(3))));
  timed.TimePlot()->replot();
  EXPECT_EQ(timed.TimePlot()->graph(0)->data()->at(2)->key, 3.0);
  EXPECT_EQ(timed.TimePlot()->xAxis->label(), QStringLiteral("Time [s]"));
}

TEST_F(RecordViewerTest, SavesThePlotAsShownAndItsData) {
  RecordViewer viewer(ViewerSettings{});
  ASSERT_TRUE(viewer.Open(Write("good.dat", Recording(30))));
  // Only samples 1 and 2 fall between 0.5 s and 2.5 s, so the CSV must hold two rows and not all
  // 30.
  viewer.ZoomTime(0.5, 2.5);
  const fs::path png = dir / "time.png";
  ASSERT_TRUE(viewer.SavePlot(viewer.TimePlot(), QString::fromStdString(png.string())));
  EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
  EXPECT_EQ(ReadText(dir / "time.csv"), "time [s],value [pixel]\r\n1,600\r\n2,601\r\n");
  ASSERT_TRUE(viewer.SavePlot(viewer.HistogramPlot(), QString::fromStdString((dir / "hist.png").string())));
  // rfind with position 0 tests for a prefix. The first bin is one pixel wide around 600 and
  // counts one sample; the normal curve's value after it is left open.
  EXPECT_EQ(ReadText(dir / "hist.csv").rfind("from [pixel],to [pixel],count,normal curve\r\n599.5,600.5,1,", 0), 0u)
      << ReadText(dir / "hist.csv");
  // Never into a folder: the old thing stays.
  fs::create_directories(dir / "taken.csv");
  // The PNG name itself is free; it is the CSV belonging to it that meets a folder, and that alone
  // must make the save fail.
  EXPECT_FALSE(viewer.SavePlot(viewer.TimePlot(), QString::fromStdString((dir / "taken.png").string())));
  EXPECT_TRUE(fs::is_directory(dir / "taken.csv"));
}

TEST_F(RecordViewerTest, ACutFileKeepsItsWholeLinesAndOtherFilesAreNamed) {
  RecordViewer viewer(ViewerSettings{});
  const std::string whole = Recording(30);
  ASSERT_TRUE(viewer.Open(Write("cut.dat", whole.substr(0, whole.size() - 5))));
  EXPECT_EQ(viewer.MessageText().toStdString(),
            "The last line (line 38) is cut short and left out: \"12:00:30 604 0 0 2 75.500\".");
  EXPECT_TRUE(viewer.StatisticsText().startsWith("Whole recording [pixel]: N 29 ")) << viewer.StatisticsText().toStdString();

  // The same viewer is used again on purpose: a failed Open must also clear the statistics and
  // hide the plot left from the file before.
  EXPECT_FALSE(viewer.Open(Write("para.ini", "[PARA]\r\nPower = 600\r\n")));
  EXPECT_EQ(viewer.MessageText().toStdString(),
            "This is not a record file: line 1 should begin with \"DATE:\", it reads \"[PARA]\".");
  EXPECT_EQ(viewer.StatisticsText().toStdString(), "");
  // The viewer is never shown here, so isVisible would be false in any case; isVisibleTo tells
  // whether the plot itself was hidden.
  EXPECT_FALSE(viewer.TimePlot()->isVisibleTo(&viewer));
}

TEST_F(RecordViewerTest, RecordFilesDroppedOntoAWindowOpen) {
  QWidget window;
  auto* field = new QLineEdit(&window);  // an edit field would take the name as text
  window.show();
  QStringList opened;
  AcceptRecordDrops(&window, [&](const QString& path) { opened << path; });
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.dat"))});
  mime.setText(QStringLiteral("/tmp/a.dat"));
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // The events go to the child field, not the window, because that is where a real drop would
  // land. The field must stay empty although the mime data also offers text.
  QApplication::sendEvent(field, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &drop);
  // Lets a handler that was put off to the event loop run before the result is checked.
  QApplication::processEvents();
  EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/a.dat")});
  EXPECT_EQ(field->text(), "");
}

TEST_F(RecordViewerTest, TheRecordFileBoxOpensItsFileOnARightDoubleClick) {
  const fs::path programDir = testing::MakeProgramDir("torix-viewer-box");
  QtPlatform ui;
  ui.SetProgramDir(programDir.string());
  App app{ui};
  ASSERT_TRUE(LoadWindowPanels(app));
  std::vector<std::string> opened;
  BindRecordFileBox(app, [&](const std::string& path) { opened.push_back(path); });
  ui.SetCtrlText(kRecordFileBox, "/data/RECORD.DAT");
  ui.DisplayPanel(app.panels.mainPanel);
  ui.SetActiveTabPage(kMainTab, kTabRecorder);
  QApplication::processEvents();
  auto* box = qobject_cast<QPlainTextEdit*>(ui.CtrlWidget(kRecordFileBox));
  ASSERT_NE(box, nullptr);
  // What a right double click sends: press, release, double click, release.
  QWidget* target = box->viewport();
  const QPointF at(5, 5);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // Qt reports in buttons() what is still held after the event, so a release of the right button
    // carries none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::RightButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  // Exactly one entry: the single press and the releases around the double click must not open the
  // file as well.
  EXPECT_EQ(opened, std::vector<std::string>{"/data/RECORD.DAT"});
  EXPECT_FALSE(ui.IsPanelVisible(app.panels.helpPanel));
  ui.DiscardPanel(app.panels.helpPanel);
  ui.DiscardPanel(app.panels.mainPanel);
  fs::remove_all(programDir);
}

TEST_F(RecordViewerTest, TheProgramPicturesARecordingOffscreen) {
  Write("good.dat", Recording(100));
  const std::string program = std::string(std::getenv("TORIX_BIN_DIR")) + "/TORIX-LineView";
  const fs::path shot = dir / "shot.png";
  // The shell quotes allow spaces in the paths. If the program hangs, timeout ends it with a
  // non-zero status, so the test fails instead of blocking, and the log is printed.
  const std::string run = "QT_QPA_PLATFORM=offscreen timeout 30 '" + program + "' --view '" +
                          (dir / "good.dat").string() + "' --mm --setpoint 602 --upper 6 --lower 6 " +
                          "--screenshot '" + shot.string() + "' >'" + (dir / "run.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << ReadText(dir / "run.log");
  const QImage picture(QString::fromStdString(shot.string()));
  EXPECT_GT(picture.width(), 600);

  const std::string bad = "'" + program + "' --view '" + (dir / "good.dat").string() + "' --zoom 5 >/dev/null 2>&1";
  // system returns a wait status, so the exit code has to be taken out with WEXITSTATUS. A --zoom
  // with a single number must end the program with code 2.
  const int status = std::system(bad.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace torix
