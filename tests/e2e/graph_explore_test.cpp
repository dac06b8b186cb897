// Exploring and saving the graphs on the real Qt window (offscreen): wheel
// zoom, drag, the double click back to the program's scaling, the read-out
// under the pointer, PNG and CSV.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <qcustomplot.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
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
  void Wheel(QPoint at, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, plot_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot_, &event);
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

TEST_F(GraphExploreTest, SavingWritesAPictureAndTheDataBesideIt) {
  const fs::path png = dir_ / "video.png";
  ASSERT_TRUE(ui_.Graphs().Save(plot_, QString::fromStdString(png.string())));
  const QImage picture(QString::fromStdString(png.string()));
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), plot_->width());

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

}  // namespace
}  // namespace torix
