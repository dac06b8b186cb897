#include "app/monitor/roll_graph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.h"
#include "app/context_help.h"
#include "monitor/measurement_evaluation.h"

namespace torix {
namespace {

constexpr const char* kChart = "GRAPHRaw";

}  // namespace

namespace {

// A longer time base draws each point as its two extremes.
int VerticesPerScreen(int timeBase) {
  return timeBase == 0 ? kRollPointsPerScreen
                       : kRollPointsPerScreen * static_cast<int>(kRollVerticesPerPoint);
}

// The time axis names the time base where a point is more than one cycle.
std::string TimeBaseName(int timeBase) {
  if (timeBase == 0) return {};
  return "1 point = " + std::to_string(kRollCyclesPerPoint[static_cast<size_t>(timeBase)]) +
         " cycles (lowest and highest)";
}

// Hands the screen of the chosen time base to the strip chart.
void DrawRollScreen(App& app) {
  Platform& ui = app.ui;
  MonitorState& m = app.sensor.monitor;
  ui.SetStripPointsPerScreen(kChart, VerticesPerScreen(m.rollTimeBase));
  if (m.rollTimeBase == 0) {
    m.rollPlot.assign(m.rollHistory.begin(), m.rollHistory.end());
    ui.PlotStripChart(kChart, m.rollPlot, static_cast<int>(kRollCycles));
    return;
  }
  // Unlike the one-cycle history, these points are drawn in today's unit.
  const ParameterState& p = app.sensor.params;
  m.rollTimeBases.Fill(m.rollTimeBase, p.mmMode == 1 ? p.mmPerPixel : 1.0, m.rollLongPlot);
  ui.PlotStripChart(kChart, m.rollLongPlot, VerticesPerScreen(m.rollTimeBase));
}

int StepRollTimeBase(App& app, int step) {
  const int wanted = app.sensor.monitor.rollTimeBase + (step > 0 ? 1 : -1);
  // Wheel in at one point a cycle: the chart zooms in on its points.
  if (wanted < 0) return 0;
  // Wheel out at the longest time base: there is nothing more to show.
  if (wanted > kRollLongestTimeBase) return 1;
  SetRollTimeBase(app, wanted);
  return 1;
}

}  // namespace

void PrepareRollGraph(App& app) {
  app.ui.SetStripTraces(kChart, static_cast<int>(kRollTraces));
  app.ui.SetStripPointsPerScreen(kChart, VerticesPerScreen(app.sensor.monitor.rollTimeBase));
}

void SetRollTimeBase(App& app, int timeBase) {
  MonitorState& m = app.sensor.monitor;
  if (timeBase < 0 || timeBase > kRollLongestTimeBase || timeBase == m.rollTimeBase) return;
  m.rollTimeBase = timeBase;
  app.ui.SetAxisName(kChart, Axis::X, TimeBaseName(timeBase));
  DrawRollScreen(app);
}

int CC_GRAPHRaw(App& app, const CallbackArgs& args) {
  switch (args.event) {
    case Event::RightClick:
      ShowHelpOnRightClick(app, args);
      return 0;
    case Event::StripZoom:
      return StepRollTimeBase(app, args.data1);
    case Event::LeftDoubleClick:
      SetRollTimeBase(app, 0);
      return 0;
    default:
      return 0;
  }
}

void AddRollCycle(App& app) {
  const ParameterState& p = app.sensor.params;
  const RollScale scale{app.sensor.identity.hw.pixelCount, p.mmPerPixel, p.fieldSizeMm,
                        app.sensor.identity.mmDecimals};
  const bool zoom = app.ui.GetCtrlInt("TOGGButtonZoom") != 0;
  MonitorState& m = app.sensor.monitor;
  m.rollCycle = ComputeRollCycle(app.sensor.measurement, p.set, scale, p.mmMode == 1, zoom);
  PushRollGroup(m.rollHistory, m.rollCycle.group);
  m.rollTimeBases.Add(m.rollCycle.pixels);
}

void DrawRollGraph(App& app) {
  Platform& ui = app.ui;
  const RollCycle& c = app.sensor.monitor.rollCycle;
  ui.SetCtrlDouble("upperTolMmDisplay", c.upperTolMm);
  ui.SetCtrlDouble("lowerTolMmDisplay", c.lowerTolMm);
  ui.SetAxisPrecision(kChart, Axis::YLeft, c.decimals);
  ui.SetAxisName(kChart, Axis::YLeft, c.mm ? "Measurement-Value [mm]" : "Measurement-Value [pixel]");
  ui.SetAxisRange(kChart, Axis::YLeft, c.axisMin, c.axisMax);
  DrawRollScreen(app);
}

}  // namespace torix
