// The graphs' repaints on the real Qt window (offscreen): a new drawing on
// a graph whose axes stand redraws its drawings alone, and whatever changed
// before a repaint, the graph then shows exactly what a whole replot draws.
#include <gtest/gtest.h>

#include <QImage>
#include <qcustomplot.h>

#include <functional>
#include <vector>

#include "platform/qt/graph_book.h"
#include "platform/qt/qt_platform.h"
#include "support/test_application.h"

namespace torix {
namespace {

constexpr const char* kGraph = "GRAPHVideo";

class GraphRepaintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::Application(); }

  void SetUp() override {
    panel_ = ui_.LoadPanel(0, testing::LayoutPath(), 1);
    ASSERT_GT(panel_, 0);
    ui_.DisplayPanel(panel_);
    plot_ = qobject_cast<QCustomPlot*>(ui_.CtrlWidget(kGraph));
    ASSERT_NE(plot_, nullptr);
    QObject::connect(plot_, &QCustomPlot::beforeReplot, [this] { ++wholeReplots_; });
    ui_.SetAxisRange(kGraph, Axis::X, 1.0, 1024.0);
    ui_.SetAxisRange(kGraph, Axis::YLeft, 1.0, 1024.0);
    Draw(400.0);
    Repaint();
  }
  void TearDown() override { ui_.DiscardPanel(panel_); }

  // One drawing as the video loop makes it: the old plots go, a profile
  // with a dip at `dip` and a threshold line come, one refresh at the end.
  void Draw(double dip) {
    ui_.DeleteGraphPlot(kGraph, -1, false);
    ui_.SetGraphAutoRefresh(kGraph, false);
    std::vector<double> x, profile, threshold;
    for (int i = 1; i <= 1024; i += 4) {
      x.push_back(i);
      profile.push_back(i > dip && i < dip + 120 ? 80.0 : 900.0);
      threshold.push_back(410.0);
    }
    ui_.PlotXY(kGraph, x, profile, 0xFF0000, LineStyle::Solid, false);
    ui_.PlotXY(kGraph, x, threshold, 0x008000, LineStyle::Solid, false);
    ui_.SetGraphMarker(kGraph, 1, true, dip, 0x0000C0, "Begin", MarkerSide::Right);
    ui_.RefreshGraph(kGraph);
  }
  void Repaint() { ui_.Graphs().RepaintDue(plot_); }
  QImage Shown() { return plot_->grab().toImage(); }
  QImage WholeReplot() {
    plot_->replot(QCustomPlot::rpImmediateRefresh);
    return Shown();
  }
  // What the graph shows now, and then after a whole replot: the same
  // picture when no repaint left anything stale.
  void ExpectShowsAWholeReplot() {
    const QImage shown = Shown();
    EXPECT_EQ(shown, WholeReplot());
  }

  QtPlatform ui_;
  int panel_ = 0;
  QCustomPlot* plot_ = nullptr;
  int wholeReplots_ = 0;
};

TEST_F(GraphRepaintTest, ANewDrawingOnStandingAxesRedrawsTheDrawingsAlone) {
  const int before = wholeReplots_;
  Draw(600.0);
  Repaint();
  EXPECT_EQ(wholeReplots_, before);
  const QImage shown = Shown();
  EXPECT_EQ(shown, WholeReplot());
  // The drawing did change what is shown.
  Draw(200.0);
  Repaint();
  EXPECT_NE(Shown(), shown);
}

TEST_F(GraphRepaintTest, TheSameDrawingAgainRepaintsNothingAndAChangedOneRepaints) {
  GraphBook& book = ui_.Graphs();
  const long before = book.Repaints(plot_);
  Draw(400.0);  // as in SetUp
  Repaint();
  EXPECT_EQ(book.Repaints(plot_), before);
  // A replot made elsewhere drew other drawings: the book's same drawing
  // as before is drawn again.
  Draw(700.0);
  plot_->replot(QCustomPlot::rpImmediateRefresh);
  Draw(400.0);
  Repaint();
  ExpectShowsAWholeReplot();
  // One point of the profile, one marker, one pen: each is a change.
  const std::vector<std::function<void()>> changes = {
      [this] { Draw(404.0); },
      [this] {
        Draw(404.0);
        ui_.SetGraphMarker(kGraph, 1, true, 405.0, 0x0000C0, "Begin", MarkerSide::Right);
      },
      [this] {
        Draw(404.0);
        ui_.SetGraphMarker(kGraph, 1, true, 404.0, 0x0000C0, "End", MarkerSide::Right);
      },
      [this] {
        ui_.DeleteGraphPlot(kGraph, -1, false);
        ui_.PlotXY(kGraph, {1.0, 1024.0}, {410.0, 410.0}, 0x008000, LineStyle::Dash, false);
      },
  };
  long repaints = book.Repaints(plot_);
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    ui_.RefreshGraph(kGraph);
    Repaint();
    EXPECT_EQ(book.Repaints(plot_), ++repaints);
    ExpectShowsAWholeReplot();
  }
}

// A window made smaller than its layout (only a display without a window
// manager allows it) squeezes a graph to nothing: a new drawing then paints
// nothing, and the graph library says nothing on stderr for each frame.
TEST_F(GraphRepaintTest, AGraphSqueezedToNothingPaintsNothingAndShowsTheDrawingOnceBack) {
  GraphBook& book = ui_.Graphs();
  const QSize size = plot_->size();
  plot_->resize(0, size.height());
  static int warnings = 0;
  warnings = 0;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString&) { warnings += type == QtWarningMsg; });
  const long before = book.Repaints(plot_);
  for (double dip : {300.0, 500.0, 700.0}) {
    Draw(dip);
    Repaint();
  }
  qInstallMessageHandler(previous);
  EXPECT_EQ(book.Repaints(plot_), before);
  EXPECT_EQ(warnings, 0);
  plot_->resize(size);
  Draw(600.0);
  Repaint();
  ExpectShowsAWholeReplot();
}

TEST_F(GraphRepaintTest, AfterEveryChangeTheGraphShowsWhatAWholeReplotDraws) {
  struct Case {
    const char* what;
    std::function<void(QtPlatform&)> change;
  };
  const Case cases[] = {
      {"new drawing", [](QtPlatform&) {}},
      {"x range", [](QtPlatform& ui) { ui.SetAxisRange(kGraph, Axis::X, 0.0, 48.5); }},
      {"y range", [](QtPlatform& ui) { ui.SetAxisRange(kGraph, Axis::YLeft, 1.0, 256.0); }},
      {"axis title",
       [](QtPlatform& ui) { ui.SetAxisName(kGraph, Axis::YLeft, "Preview - not sent"); }},
      {"tick precision", [](QtPlatform& ui) { ui.SetAxisPrecision(kGraph, Axis::X, 2); }},
      {"right axis", [](QtPlatform& ui) { ui.SetAxisRange(kGraph, Axis::YRight, 0.0, 10.0); }},
  };
  double dip = 100.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.SetGraphAutoRefresh(kGraph, false);
    c.change(ui_);
    Draw(dip += 90.0);
    Repaint();
    ExpectShowsAWholeReplot();
  }
}

}  // namespace
}  // namespace torix
