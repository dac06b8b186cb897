// Exploring and saving the graphs on the real Qt window (offscreen): wheel
// zoom, drag, the double click back to the program's scaling, the read-out
// under the pointer, PNG and CSV.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <qcustomplot.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/window_files.h"
#include "platform/qt/graph_book.h"
#include "platform/qt/qt_platform.h"
#include "support/odd_targets.h"
#include "support/test_application.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

using testing::Application;

class GraphExploreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application(); }

  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("torix-graphs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const fs::path layout = fs::path(std::getenv("TORIX_BIN_DIR")) / kLayoutFile;
    panel_ = ui_.LoadPanel(0, layout.string(), 1);
    ASSERT_GT(panel_, 0);
    ui_.DisplayPanel(panel_);
    plot_ = qobject_cast<QCustomPlot*>(ui_.CtrlWidget("GRAPHVideo"));
    ASSERT_NE(plot_, nullptr);

    ui_.SetGraphDescription("GRAPHVideo", {"pixel", {"intensity", "threshold"}, true});
    ui_.SetAxisRange("GRAPHVideo", Axis::X, 1.0, 1024.0);
    ui_.SetAxisRange("GRAPHVideo", Axis::YLeft, 1.0, 1024.0);
    std::vector<double> x, profile, threshold;
    for (int i = 0; i < 256; ++i) {
      x.push_back(i * 4.0);
      profile.push_back(i >= 100 && i < 140 ? 60.0 : 900.0);
      threshold.push_back(409.0);
    }
    ui_.PlotXY("GRAPHVideo", x, profile, 0xFF0000, LineStyle::Solid, false);
    ui_.PlotXY("GRAPHVideo", x, threshold, 0x008000, LineStyle::Solid, false);
    plot_->replot();
  }
  void TearDown() override {
    ui_.DiscardPanel(panel_);
    fs::remove_all(dir_);
  }

  QPoint Inside(double xRatio = 0.5, double yRatio = 0.5) const {
    const QRect r = plot_->axisRect()->rect();
    return {r.left() + int(r.width() * xRatio), r.top() + int(r.height() * yRatio)};
  }
  void Wheel(QPoint at, Qt::KeyboardModifiers modifiers, int angle = 120) {
    WheelOn(plot_, at, modifiers, angle);
  }
  static void WheelOn(QCustomPlot* plot, QPoint at, Qt::KeyboardModifiers modifiers, int angle) {
    QWheelEvent event(at, plot->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &event);
  }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, plot_->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot_, &event);
  }
  QCPRange X() const { return plot_->xAxis->range(); }
  QCPRange Y() const { return plot_->yAxis->range(); }

  fs::path dir_;
  QtPlatform ui_;
  int panel_ = 0;
  QCustomPlot* plot_ = nullptr;
};

TEST_F(GraphExploreTest, WheelZoomsXAndWithShiftYAndADoubleClickRestoresTheProgramsScaling) {
  Wheel(Inside(), Qt::NoModifier);
  EXPECT_LT(X().size(), 1023.0);
  EXPECT_DOUBLE_EQ(Y().size(), 1023.0);
  EXPECT_TRUE(ui_.Graphs().Explored(plot_));

  // The program rescales while the user looks closer: that waits.
  const QCPRange zoomed = X();
  ui_.SetAxisRange("GRAPHVideo", Axis::X, 0.0, 128.0);
  EXPECT_EQ(X(), zoomed);

  Wheel(Inside(), Qt::ShiftModifier);
  EXPECT_LT(Y().size(), 1023.0);
  EXPECT_EQ(X(), zoomed);

  QTest::mouseDClick(plot_, Qt::LeftButton, Qt::NoModifier, Inside());
  EXPECT_FALSE(ui_.Graphs().Explored(plot_));
  EXPECT_DOUBLE_EQ(X().lower, 0.0);
  EXPECT_DOUBLE_EQ(X().upper, 128.0);
  EXPECT_DOUBLE_EQ(Y().lower, 1.0);
  EXPECT_DOUBLE_EQ(Y().upper, 1024.0);
}

TEST_F(GraphExploreTest, LeftDragMovesXOnlyAndTheRightButtonLeavesTheView) {
  const QCPRange before = X();
  Mouse(QEvent::MouseButtonPress, Inside(0.5), Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseMove, Inside(0.2, 0.2), Qt::NoButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, Inside(0.2, 0.2), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(X(), before);
  EXPECT_FALSE(ui_.Graphs().Explored(plot_));

  Mouse(QEvent::MouseButtonPress, Inside(0.5), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Inside(0.25, 0.1), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Inside(0.25, 0.1), Qt::LeftButton, Qt::NoButton);
  EXPECT_GT(X().lower, before.lower + 100.0);
  EXPECT_DOUBLE_EQ(X().size(), before.size());
  EXPECT_DOUBLE_EQ(Y().size(), 1023.0);
  EXPECT_TRUE(ui_.Graphs().Explored(plot_));
}

TEST_F(GraphExploreTest, ReadOutShowsTheSampleUnderThePointerAndHidesOutside) {
  // Sample 120 (pixel 480) lies in the shadow.
  const QPoint at(qRound(plot_->xAxis->coordToPixel(480.0)), Inside().y());
  Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(ui_.Graphs().ReadoutText(plot_).toStdString(), "pixel 480   intensity 60");

  ui_.SetGraphDescription("GRAPHVideo", {"mm", {"intensity", "threshold"}, true});
  Mouse(QEvent::MouseMove, at + QPoint(0, 1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(ui_.Graphs().ReadoutText(plot_).toStdString(), "mm 480   intensity 60");

  Mouse(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(ui_.Graphs().ReadoutText(plot_).toStdString(), "");
}

TEST_F(GraphExploreTest, ReadOutHidesWhenThePointerLeavesAndIsNeverSaved) {
  const fs::path plain = dir_ / "plain.png";
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString(plain.string())));

  Mouse(QEvent::MouseMove, Inside(0.4, 0.4), Qt::NoButton, Qt::NoButton);
  ASSERT_NE(ui_.Graphs().ReadoutText(plot_), QString());
  // Saved while the pointer is on the graph: the picture is the graph alone.
  const fs::path pointed = dir_ / "pointed.png";
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString(pointed.string())));
  EXPECT_EQ(QImage(QString::fromStdString(pointed.string())),
            QImage(QString::fromStdString(plain.string())));
  EXPECT_NE(ui_.Graphs().ReadoutText(plot_), QString());  // and the pointer keeps its read-out

  // The pointer leaves the graph: no move event comes on the graph itself.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(plot_, &leave);
  EXPECT_EQ(ui_.Graphs().ReadoutText(plot_), QString());
}

TEST_F(GraphExploreTest, SavingWritesAPictureAndTheDataBesideIt) {
  const fs::path png = dir_ / "video.png";
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString(png.string())));
  const QImage picture(QString::fromStdString(png.string()));
  EXPECT_FALSE(picture.isNull());
  // Large enough for a report, the graph as shown only larger, under its title.
  const double scale = 1200.0 / plot_->width();
  EXPECT_EQ(picture.width(), 1200);
  EXPECT_GT(picture.height(), std::lround(plot_->height() * scale));

  std::ifstream csv(dir_ / "video.csv");
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines[0], "pixel,intensity,threshold");
  EXPECT_EQ(lines[1], "0,900,409");
  EXPECT_EQ(lines[121], "480,60,409");

  // A folder that does not exist: reported, not pretended.
  EXPECT_FALSE(ui_.Graphs().Save(plot_, QString::fromStdString((dir_ / "no/such.png").string())));
}

// The title line: who and when, as the program says it, and the units.
TEST_F(GraphExploreTest, ASavedPictureHasATitleWithTheSensorTheTimeAndTheUnits) {
  EXPECT_EQ(ui_.Graphs().PictureTitle(plot_).toStdString(), "x: pixel  \u00b7  y: intensity");
  ui_.Graphs().SetPictureSubject([] { return QStringLiteral("sensor serial number 1234  \u00b7  2027-01-03 14:00:00"); });
  ui_.SetAxisName("GRAPHVideo", Axis::YLeft, "Intensity [digits]");
  EXPECT_EQ(ui_.Graphs().PictureTitle(plot_).toStdString(),
            "sensor serial number 1234  \u00b7  2027-01-03 14:00:00  \u00b7  x: pixel  \u00b7  y: Intensity [digits]");
  // The line is written: something dark in the band above the graph.
  const fs::path png = dir_ / "titled.png";
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString(png.string())));
  const QImage picture(QString::fromStdString(png.string()));
  const int band = picture.height() - static_cast<int>(std::lround(plot_->height() * 1200.0 / plot_->width()));
  int dark = 0;
  for (int y = 0; y < band; ++y) {
    for (int x = 0; x < picture.width() / 2; ++x) dark += qGray(picture.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 50);
}

// A folder or a device where the picture or its data would go is left alone
// and nothing is written beside it; a link is followed and stays a link.
// (FIFOs: the writers' own tests show they are never opened.)
TEST_F(GraphExploreTest, SavingWritesOnlyIntoRegularFiles) {
  for (const std::string odd : {".png", ".csv"}) {
    const std::string other = odd == ".png" ? ".csv" : ".png";
    for (const testing::OddTarget& target : testing::MakeOddTargets(dir_ / odd, odd)) {
      if (target.type == fs::file_type::fifo) continue;
      const fs::path png = fs::path(target.path).replace_extension(".png");
      EXPECT_FALSE(ui_.Graphs().Save(plot_, QString::fromStdString(png.string()))) << target.path;
      EXPECT_TRUE(target.Unchanged()) << target.path;
      EXPECT_FALSE(fs::exists(fs::path(target.path).replace_extension(other))) << target.path;
    }
  }
  const fs::path real = dir_ / "real.png";
  { std::ofstream(real) << "old"; }
  fs::create_symlink(real, dir_ / "link.png");
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString((dir_ / "link.png").string())));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_FALSE(QImage(QString::fromStdString(real.string())).isNull());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "link.csv"));
}

TEST_F(GraphExploreTest, CtrlSFindsTheGraphUnderThePointer) {
  EXPECT_EQ(ui_.Graphs().PlotAt(plot_->mapToGlobal(Inside())), plot_);
  EXPECT_EQ(ui_.Graphs().PlotAt(plot_->mapToGlobal(QPoint(-5, -5))), nullptr);
  // The position bar is no explorable graph.
  QWidget* bar = ui_.CtrlWidget("positionGraph");
  EXPECT_EQ(ui_.Graphs().PlotAt(bar->mapToGlobal(bar->rect().center())), nullptr);
}

// Ctrl+S with the pointer on the graph: the dialog opens in the documents
// folder, or in the home folder where there is none (not in the program's
// working folder), and the status line then names both files.
TEST_F(GraphExploreTest, CtrlSOpensInTheDocumentsFolderAndNamesTheSavedFiles) {
  const QByteArray home = qgetenv("HOME");
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  const fs::path fakeHome = dir_ / "home";
  fs::create_directories(fakeHome);
  qputenv("HOME", QByteArray::fromStdString(fakeHome.string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((fakeHome / ".config").string()));
  auto* shortcut = ui_.PanelWidget(panel_)->findChild<QShortcut*>(QStringLiteral("torixSaveGraph"));
  ASSERT_NE(shortcut, nullptr);
  QCursor::setPos(plot_->mapToGlobal(Inside()));
  ASSERT_EQ(ui_.Graphs().PlotAt(QCursor::pos()), plot_);

  // Answers the dialog: notes its folder, then saves `name` or cancels.
  QString opened;
  auto answer = [&](const QString& name) {
    QTimer::singleShot(0, [&opened, name] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      opened = dialog->directory().absolutePath();
      if (name.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(name);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it, QDialog offers it
    });
  };

  answer(QString());
  QMetaObject::invokeMethod(shortcut, "activated");
  EXPECT_EQ(opened.toStdString(), fakeHome.string());  // no documents folder yet

  fs::create_directories(fakeHome / "Documents");
  const fs::path saved = fakeHome / "Documents" / "profile.png";
  answer(QString::fromStdString(saved.string()));
  ui_.SetCtrlText("statusLine", "");
  QMetaObject::invokeMethod(shortcut, "activated");
  qputenv("HOME", home);
  if (config.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", config);
  }
  EXPECT_EQ(opened.toStdString(), (fakeHome / "Documents").string());
  EXPECT_TRUE(fs::is_regular_file(saved));
  EXPECT_TRUE(fs::is_regular_file(fakeHome / "Documents" / "profile.csv"));
  EXPECT_EQ(ui_.GetCtrlText("statusLine"),
            "Graph saved: " + saved.string() + ", " + (fakeHome / "Documents" / "profile.csv").string());
}

// The roll graph as the measurement loop draws it: each cycle hands over the
// whole history of 100 points.
class StripExploreTest : public GraphExploreTest {
 protected:
  void SetUp() override {
    GraphExploreTest::SetUp();
    chart_ = qobject_cast<QCustomPlot*>(ui_.CtrlWidget("GRAPHRaw"));
    ASSERT_NE(chart_, nullptr);
    ui_.SetCtrlAttribute("GRAPHVideo", Attr::Visible, 0);
    ui_.SetCtrlAttribute("GRAPHRaw", Attr::Visible, 1);
    ui_.SetGraphDescription("GRAPHRaw", {"cycle", {"high", "low", "setpoint", "value", "min", "max"}, false});
    ui_.SetStripTraces("GRAPHRaw", 6);
    ui_.SetAxisRange("GRAPHRaw", Axis::YLeft, 0.0, 1024.0);
    for (int i = 0; i < 3; ++i) Cycle();
    chart_->replot();
  }
  void Cycle() {
    ui_.SetStripPointsPerScreen("GRAPHRaw", 101);
    std::vector<double> history;
    for (int point = 0; point < 100; ++point) {
      for (double v : {540.0, 460.0, 500.0, 500.0 + point % 7, 490.0, 510.0}) history.push_back(v);
    }
    ui_.PlotStripChart("GRAPHRaw", history, 100);
  }
  // Points of each trace inside the time axis's view.
  std::vector<int> PointsInView() const {
    std::vector<int> counts;
    const QCPRange view = chart_->xAxis->range();
    for (int g = 0; g < chart_->graphCount(); ++g) {
      int n = 0;
      for (auto it = chart_->graph(g)->data()->constBegin(); it != chart_->graph(g)->data()->constEnd(); ++it) {
        n += view.contains(it->key) ? 1 : 0;
      }
      counts.push_back(n);
    }
    return counts;
  }
  QPoint InChart(double xRatio) const {
    const QRect r = chart_->axisRect()->rect();
    return {r.left() + int(r.width() * xRatio), r.center().y()};
  }
  QCustomPlot* chart_ = nullptr;
};

TEST_F(StripExploreTest, AZoomWhileTheLoopRunsKeepsTheTracesAndNewestEntersLeft) {
  // The newest point (the highest key) is at the left edge, rolling right.
  EXPECT_TRUE(chart_->xAxis->rangeReversed());
  EXPECT_EQ(PointsInView(), std::vector<int>(6, 101));

  WheelOn(chart_, InChart(0.25), Qt::NoModifier, 120);  // in on the newer half
  const double zoomedSize = chart_->xAxis->range().size();
  ASSERT_LT(zoomedSize, 100.0);
  const std::vector<int> zoomed = PointsInView();
  ASSERT_GT(zoomed.front(), 0);
  for (int cycle = 0; cycle < 5; ++cycle) Cycle();  // the loop goes on drawing
  EXPECT_EQ(PointsInView(), zoomed);
  EXPECT_DOUBLE_EQ(chart_->xAxis->range().size(), zoomedSize);

  // Stop and a new Run (its preparation sets the screen again): still there.
  ui_.SetStripPointsPerScreen("GRAPHRaw", 101);
  Cycle();
  EXPECT_EQ(PointsInView(), zoomed);

  QTest::mouseDClick(chart_, Qt::LeftButton, Qt::NoModifier, InChart(0.5));
  EXPECT_EQ(PointsInView(), std::vector<int>(6, 101));
}

TEST_F(StripExploreTest, TheWheelPastTheWholeScreenAsksTheProgramForATimeBase) {
  std::vector<int> steps;
  int answer = 1;
  ui_.SetCtrlCallback("GRAPHRaw", [&](const CallbackArgs& args) {
    if (args.event != Event::StripZoom) return 0;
    steps.push_back(args.data1);
    return answer;
  });
  const QCPRange screen = chart_->xAxis->range();

  WheelOn(chart_, InChart(0.5), Qt::NoModifier, -120);  // out: taken, no zoom
  EXPECT_EQ(steps, std::vector<int>{+1});
  EXPECT_EQ(chart_->xAxis->range(), screen);
  EXPECT_FALSE(ui_.Graphs().Explored(chart_));

  // A touchpad's small turns make one step per whole notch.
  WheelOn(chart_, InChart(0.5), Qt::NoModifier, 60);
  EXPECT_EQ(steps.size(), 1u);
  WheelOn(chart_, InChart(0.5), Qt::NoModifier, 60);
  EXPECT_EQ(steps, (std::vector<int>{+1, -1}));
  EXPECT_EQ(chart_->xAxis->range(), screen);

  // In at one point a cycle the program declines: the chart zooms itself.
  answer = 0;
  WheelOn(chart_, InChart(0.5), Qt::NoModifier, 120);
  EXPECT_EQ(steps.back(), -1);
  EXPECT_LT(chart_->xAxis->range().size(), screen.size());
  // Zoomed in, the wheel zooms back out before it asks again.
  const size_t asked = steps.size();
  WheelOn(chart_, InChart(0.5), Qt::NoModifier, -60);
  EXPECT_EQ(steps.size(), asked);
  // The value axis zooms as ever, whatever the time base.
  WheelOn(chart_, InChart(0.5), Qt::ShiftModifier, 120);
  EXPECT_EQ(steps.size(), asked);
  EXPECT_LT(chart_->yAxis->range().size(), 1024.0);
}

TEST_F(StripExploreTest, ALongAxisTitleShrinksUntilItFits) {
  ui_.SetAxisName("GRAPHRaw", Axis::YLeft, "Measurement-Value [pixel]");
  chart_->replot();
  chart_->replot();  // the margins follow the fitted title
  const QFontMetricsF metrics(chart_->yAxis->labelFont());
  EXPECT_LE(metrics.horizontalAdvance(chart_->yAxis->label()), chart_->axisRect()->height());
  EXPECT_LT(chart_->yAxis->labelFont().pointSizeF(), chart_->font().pointSizeF());
  // A taller graph gives the title its full size back.
  chart_->resize(chart_->width(), 600);
  chart_->replot();
  EXPECT_EQ(chart_->yAxis->labelFont().pointSizeF(), chart_->font().pointSizeF());
}

}  // namespace
}  // namespace torix
