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
void DrawRollScreen(SensorSession& sensor, Platform& ui) {
  MonitorState& m = sensor.monitor;
  ui.SetStripPointsPerScreen(kChart, VerticesPerScreen(m.rollTimeBase));
  if (m.rollTimeBase == 0) {
    m.rollPlot.assign(m.rollHistory.begin(), m.rollHistory.end());
    ui.PlotStripChart(kChart, m.rollPlot, static_cast<int>(kRollCycles));
    return;
  }
  // Unlike the one-cycle history, these points are drawn in today's unit.
  const ParameterState& p = sensor.params;
  m.rollTimeBases.Fill(m.rollTimeBase, p.mmMode == 1 ? p.mmPerPixel : 1.0, m.rollLongPlot);
  ui.PlotStripChart(kChart, m.rollLongPlot, VerticesPerScreen(m.rollTimeBase));
}

int StepRollTimeBase(SensorSession& sensor, Platform& ui, int step) {
  const int wanted = sensor.monitor.rollTimeBase + (step > 0 ? 1 : -1);
  // Wheel in at one point a cycle: the chart zooms in on its points.
  if (wanted < 0) return 0;
  // Wheel out at the longest time base: there is nothing more to show.
  if (wanted > kRollLongestTimeBase) return 1;
  SetRollTimeBase(sensor, ui, wanted);
  return 1;
}

}  // namespace

void PrepareRollGraph(SensorSession& sensor, Platform& ui) {
  ui.SetStripTraces(kChart, static_cast<int>(kRollTraces));
  ui.SetStripPointsPerScreen(kChart, VerticesPerScreen(sensor.monitor.rollTimeBase));
}

void SetRollTimeBase(SensorSession& sensor, Platform& ui, int timeBase) {
  MonitorState& m = sensor.monitor;
  if (timeBase < 0 || timeBase > kRollLongestTimeBase || timeBase == m.rollTimeBase) return;
  m.rollTimeBase = timeBase;
  ui.SetAxisName(kChart, Axis::X, TimeBaseName(timeBase));
  DrawRollScreen(sensor, ui);
}

int CC_GRAPHRaw(App& app, const CallbackArgs& args) {
  switch (args.event) {
    case Event::RightClick:
      ShowHelpOnRightClick(app, args);
      return 0;
    case Event::StripZoom:
      return StepRollTimeBase(app.sensor, app.ui, args.data1);
    case Event::LeftDoubleClick:
      SetRollTimeBase(app.sensor, app.ui, 0);
      return 0;
    default:
      return 0;
  }
}

void AddRollCycle(SensorSession& sensor, Platform& ui) {
  const ParameterState& p = sensor.params;
  const RollScale scale{sensor.identity.hw.pixelCount, p.mmPerPixel, p.fieldSizeMm,
                        sensor.identity.mmDecimals};
  const bool zoom = ui.GetCtrlInt("TOGGButtonZoom") != 0;
  MonitorState& m = sensor.monitor;
  m.rollCycle = ComputeRollCycle(sensor.measurement, p.set, scale, p.mmMode == 1, zoom);
  PushRollGroup(m.rollHistory, m.rollCycle.group);
  m.rollTimeBases.Add(m.rollCycle.pixels);
}

void DrawRollGraph(SensorSession& sensor, Platform& ui) {
  const RollCycle& c = sensor.monitor.rollCycle;
  ui.SetCtrlDouble("upperTolMmDisplay", c.upperTolMm);
  ui.SetCtrlDouble("lowerTolMmDisplay", c.lowerTolMm);
  ui.SetAxisPrecision(kChart, Axis::YLeft, c.decimals);
  ui.SetAxisName(kChart, Axis::YLeft, c.mm ? "Measurement-Value [mm]" : "Measurement-Value [pixel]");
  ui.SetAxisRange(kChart, Axis::YLeft, c.axisMin, c.axisMax);
  DrawRollScreen(sensor, ui);
}

}  // namespace torix
