// The roll graph's time base, stepped by the wheel past the whole screen and
// reset by a double click, while the measurement loop runs and after it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/monitor/roll_graph.h"
#include "monitor/transfer_loop.h"
#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

constexpr const char* kChart = "GRAPHRaw";

struct RollRig : testing::ParaRig {
  // Runs the measurement loop for `seconds` of virtual time; the cycles it made.
  size_t RunFor(double seconds) {
    const size_t before = Writes().size();
    ui.PostFire("BTNStop", Event::LeftButtonDown, 0, 0, seconds);
    ui.PostFire("BTNStop", Event::Commit, 0, 0, seconds);
    ui.Fire("BTNRun", Event::LeftButtonDown);
    ui.Fire("BTNRun", Event::Commit);
    return Writes().size() - before;
  }
  const headless::GraphOp* LastStripPlot() const {
    const auto& log = ui.GraphLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->kind == headless::GraphOp::Kind::StripPlot && it->graph == kChart) return &*it;
    }
    return nullptr;
  }
  std::string TimeAxisName() const {
    const auto& axes = ui.Graph(kChart).axes;
    auto it = axes.find(Axis::X);
    return it == axes.end() ? std::string() : it->second.name;
  }
  // Points of the last screen that hold cycles (a point is two vertices).
  size_t FilledPoints() const {
    const headless::GraphOp* plot = LastStripPlot();
    size_t filled = 0;
    for (size_t v = 0; v < plot->values.size(); v += 2 * kRollTraces) {
      filled += std::isnan(plot->values[v]) ? 0 : 1;
    }
    return filled;
  }
};

TEST(RollGraphTimeBase, WheelStepsThroughLongerTimeBasesAndDoubleClickResets) {
  RollRig rig;
  const size_t cycles = rig.RunFor(0.2);
  ASSERT_GT(cycles, 20u);
  EXPECT_EQ(rig.ui.Strip(kChart).pointsPerScreen, 101);
  EXPECT_EQ(rig.TimeAxisName(), "");

  // Out past the whole screen, after the loop: the points made while it ran.
  ASSERT_TRUE(rig.ui.Fire(kChart, Event::StripZoom, +1));
  EXPECT_EQ(rig.ui.Strip(kChart).pointsPerScreen, 202);
  EXPECT_EQ(rig.TimeAxisName(), "1 point = 10 cycles (lowest and highest)");
  const headless::GraphOp* plot = rig.LastStripPlot();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->a, 202.0);
  ASSERT_EQ(plot->values.size(), 202u * kRollTraces);
  EXPECT_EQ(rig.FilledPoints(), (cycles + 9) / 10);
  // The newest point's value trace holds the sensor's value.
  EXPECT_EQ(plot->values[plot->values.size() - kRollTraces + 3], rig.app.sensor.measurement.measValue);

  rig.ui.Fire(kChart, Event::StripZoom, +1);
  rig.ui.Fire(kChart, Event::StripZoom, +1);
  EXPECT_EQ(rig.TimeAxisName(), "1 point = 1000 cycles (lowest and highest)");
  rig.ui.Fire(kChart, Event::StripZoom, +1);  // there is nothing longer
  EXPECT_EQ(rig.TimeAxisName(), "1 point = 1000 cycles (lowest and highest)");
  rig.ui.Fire(kChart, Event::StripZoom, -1);
  EXPECT_EQ(rig.TimeAxisName(), "1 point = 100 cycles (lowest and highest)");

  // A loop on a longer time base keeps drawing on it, each cycle counted.
  const size_t more = rig.RunFor(0.2);
  EXPECT_EQ(rig.LastStripPlot()->a, 202.0);
  EXPECT_EQ(rig.FilledPoints(), (cycles + more + 99) / 100);

  ASSERT_TRUE(rig.ui.Fire(kChart, Event::LeftDoubleClick));
  EXPECT_EQ(rig.ui.Strip(kChart).pointsPerScreen, 101);
  EXPECT_EQ(rig.TimeAxisName(), "");
  EXPECT_EQ(rig.LastStripPlot()->a, 100.0);
  const std::vector<double>& history = rig.LastStripPlot()->values;
  EXPECT_EQ(history[history.size() - kRollTraces + 3], rig.app.sensor.measurement.measValue);

  // In at one point a cycle is the chart's own zoom: nothing is redrawn.
  const size_t ops = rig.ui.GraphLog().size();
  rig.ui.Fire(kChart, Event::StripZoom, -1);
  EXPECT_EQ(rig.ui.GraphLog().size(), ops);
}

}  // namespace
}  // namespace torix
