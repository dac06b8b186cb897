#include "app/monitor/video_graph.h"

#include <cmath>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/monitor/monitor_window.h"
#include "app/params/unsent_edits.h"
#include "monitor/transfer_loop.h"

namespace torix {
namespace {

constexpr const char* kGraph = "GRAPHVideo";
constexpr const char* kRawToggle = "TOGGButtonRaw";
constexpr const char* kMarkerSwitch = "BINSWvideoMarkers";

// Markers on the profile, apart from its red and the threshold's green.
constexpr uint32_t kWindowMarkerColour = 0x0000C0;
constexpr uint32_t kEdgeMarkerColour = 0xB05A00;
enum VideoMarker { kMarkerBegin = 1, kMarkerEnd, kMarkerLeftEdge, kMarkerRightEdge };

constexpr const char* kMarkerSwitchHelp =
    "EDGES:\nShow the evaluation window (Begin, End) and the\nedges the sensor found "
    "(Left, Right) as markers\non the video signal.";

// The evaluation window as Begin and End show it and the edges of the latest
// measurement frame (none where the sensor found none), in the unit of the
// x table.
void SetVideoMarkers(SensorSession& sensor, Platform& ui, bool mm) {
  const bool on = ui.GetCtrlInt(kMarkerSwitch) != 0;
  const double scale = mm ? sensor.params.mmPerPixel : 1.0;
  const double begin = ui.GetCtrlInt("NEDITEdgeLeft");
  const double end = ui.GetCtrlInt("NEDITEdgeRight");
  const MeasurementFrame& f = sensor.measurement;
  // The window's names stand inside it, so they stay in view at the line's ends.
  ui.SetGraphMarker(kGraph, kMarkerBegin, on, begin * scale, kWindowMarkerColour, "Begin",
                    MarkerSide::Right);
  ui.SetGraphMarker(kGraph, kMarkerEnd, on, end * scale, kWindowMarkerColour, "End", MarkerSide::Left);
  ui.SetGraphMarker(kGraph, kMarkerLeftEdge, on && f.leftEdge > 0, f.leftEdge * scale,
                    kEdgeMarkerColour, "Left", MarkerSide::Centre);
  ui.SetGraphMarker(kGraph, kMarkerRightEdge, on && f.rightEdge > 0, f.rightEdge * scale,
                    kEdgeMarkerColour, "Right", MarkerSide::Centre);
}

int CC_BINSWvideoMarkers(App& app, const CallbackArgs& args) {
  if (args.event == Event::RightClick) {
    ShowHelpText(app, args, "mainPanel", kMarkerSwitchHelp);
  } else if (args.event == Event::ValueChanged) {
    ShowVideoMarkers(app.sensor, app.ui);
  }
  return 0;
}

template <typename Table>
void PlotTable(SensorSession& sensor, Platform& ui, const Table& y, const AxisTable& x, uint32_t colour, bool thin = false) {
  ParameterState& p = sensor.params;
  p.plotX.assign(x.begin(), x.end());
  p.plotY.assign(y.begin(), y.end());
  ui.PlotXY(kGraph, p.plotX, p.plotY, colour, LineStyle::Solid, thin);
}

// Names for the pointer read-out and saved tables, by the unit of the x table.
const GraphDescription& VideoDescription(bool mm) {
  // The third curve is the AUTO slider's preview.
  static const GraphDescription kPixels{"pixel", {"intensity", "threshold", "preview"}, true};
  static const GraphDescription kMillimetres{"mm", {"intensity", "threshold", "preview"}, true};
  return mm ? kMillimetres : kPixels;
}

bool UnitSwitchIsMm(Platform& ui) { return ui.GetCtrlInt("unitSwitch") != 0; }

bool FixedThresholdShown(Platform& ui) { return ui.GetCtrlInt("DROPvthdmode") == 0; }

int CC_BINSWmillimeter(App& app, const CallbackArgs& args) {
  if (args.event == Event::ValueChanged) ChangeVideoUnit(app.sensor, app.ui);
  ShowHelpOnRightClick(app, args);
  return 0;
}

int CC_TOGGButtonRaw(App& app, const CallbackArgs& args) {
  if (args.event != Event::ValueChanged || app.ui.GetCtrlInt(kRawToggle) == 0) return 0;
  ParameterState& p = app.sensor.params;
  const uint16_t fullScale = app.sensor.identity.videoFullScale;
  FillThresholdLevel(p.fixedThdLine, fullScale, p.set.videoThdFix);
  FillThresholdLevel(p.scaledThdCurve, fullScale, p.set.videoThdAuto);
  return 0;
}

int CC_GRAPHVideo(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

void LabelThresholdPreview(SensorSession& sensor, Platform& ui, bool drawnFromSlider) {
  const bool preview = drawnFromSlider && ThresholdIsPreview(sensor, ui);
  if (preview == sensor.params.previewLabelShown) return;
  sensor.params.previewLabelShown = preview;
  ui.SetAxisName(kGraph, Axis::YLeft, preview ? kTextPreviewNotSent : "");
  // Drawings turn the graph's own refresh off; the label must show at once,
  // also after a Send that draws nothing.
  ui.RefreshGraph(kGraph);
}

void PlotVideo(SensorSession& sensor, Platform& ui, const VideoTable& samples, const SampleTable& threshold,
               const AxisTable& x) {
  // The fixed line and the scaled curve are worked out from the slider.
  const ParameterState& p = sensor.params;
  LabelThresholdPreview(sensor, ui, &threshold == &p.fixedThdLine || &threshold == &p.scaledThdCurve);
  ui.DeleteGraphPlot(kGraph, -1, false);
  ui.SetGraphAutoRefresh(kGraph, false);
  ui.SetGraphDescription(kGraph, VideoDescription(&x == &sensor.params.mmAxis));
  PlotTable(sensor, ui, samples, x, kVideoColour);
  PlotTable(sensor, ui, threshold, x, kThresholdColour);
  SetVideoMarkers(sensor, ui, &x == &sensor.params.mmAxis);
  ui.RefreshGraph(kGraph);
}

void PlotVideoWithPreview(SensorSession& sensor, Platform& ui, const VideoTable& samples, const SampleTable& threshold,
                          const SampleTable& preview, const AxisTable& x) {
  LabelThresholdPreview(sensor, ui);
  ui.DeleteGraphPlot(kGraph, -1, false);
  ui.SetGraphAutoRefresh(kGraph, false);
  ui.SetGraphDescription(kGraph, VideoDescription(&x == &sensor.params.mmAxis));
  PlotTable(sensor, ui, samples, x, kVideoColour);
  PlotTable(sensor, ui, threshold, x, kThresholdColour);
  PlotTable(sensor, ui, preview, x, kThresholdColour, /*thin=*/true);
  SetVideoMarkers(sensor, ui, &x == &sensor.params.mmAxis);
  ui.RefreshGraph(kGraph);
}

void ShowVideoMarkers(SensorSession& sensor, Platform& ui) {
  SetVideoMarkers(sensor, ui, sensor.params.currentAxisIsMm);
  ui.RefreshGraph(kGraph);
}

void ShowVideoGraph(Platform& ui) {
  ui.SetCtrlAttribute(kGraph, Attr::Visible, 1);
  ui.SetCtrlAttribute(kMarkerSwitch, Attr::Visible, 1);
  ui.SetCtrlAttribute("GRAPHRaw", Attr::Visible, 0);
  HideStatistics(ui);
}

void DescribeGraphs(SensorSession& sensor, Platform& ui) {
  ui.SetGraphDescription(kGraph, VideoDescription(sensor.params.currentAxisIsMm));
  ui.SetGraphDescription(
      "GRAPHRaw",
      {"cycle", {"high limit", "low limit", "setpoint", "value", "minimum", "maximum"}, false});
}

void SetVideoAxes(SensorSession& sensor, Platform& ui) {
  const bool mm = UnitSwitchIsMm(ui);
  ui.SetAxisRange(kGraph, Axis::YLeft, 1.0, sensor.identity.videoFullScale);
  if (mm) {
    ui.SetAxisRange(kGraph, Axis::X, 0.0, sensor.params.fieldSizeMm);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [mm]");
  } else {
    ui.SetAxisRange(kGraph, Axis::X, 1.0, sensor.identity.hw.pixelCount);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [pixel]");
  }
  sensor.params.currentAxisIsMm = mm;
}

void ChangeVideoUnit(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  const bool mm = UnitSwitchIsMm(ui);
  p.mmMode = mm ? 1 : 0;
  p.currentAxisIsMm = mm;
  if (mm) {
    // Whole millimetres at the end of the axis keep the scale readable.
    const double end = std::ceil(p.fieldSizeMm);
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, end);
    ui.SetAxisRange(kGraph, Axis::X, 0.0, end);
    ui.SetAxisPrecision(kGraph, Axis::X, 1);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [mm]");
  } else {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, sensor.identity.videoFullScale);
    ui.SetAxisRange(kGraph, Axis::X, 1.0, sensor.identity.hw.pixelCount);
    ui.SetAxisPrecision(kGraph, Axis::X, 0);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [pixel]");
  }
  const int decimals = mm ? sensor.identity.mmDecimals : 0;
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay"}) {
    ui.SetCtrlAttribute(c, Attr::Precision, decimals);
  }
  // A running loop redraws with the new unit in its next cycle.
  if (sensor.transfer.state != TransferState::Idle) return;
  PlotVideo(sensor, ui, p.videoSamples, ThresholdInUse(sensor, ui), CurrentAxis(p, sensor.identity));
}

const SampleTable& ThresholdInUse(SensorSession& sensor, Platform& ui) {
  return FixedThresholdShown(ui) ? sensor.params.fixedThdLine : sensor.params.storedThdCurve;
}

void DrawVideoCycle(SensorSession& sensor, Platform& ui) {
  BinariseVideoCycle(sensor);
  PlotVideoCycle(sensor, ui);
}

const SampleTable* BinaryViewThreshold(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  if (ui.GetCtrlInt(kRawToggle) == 0) return nullptr;
  return FixedThresholdShown(ui) ? &p.fixedThdLine : &p.autoThdCurve;
}

void PlotVideoCycle(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  ui.DeleteGraphPlot(kGraph, -1, false);
  ui.SetGraphAutoRefresh(kGraph, false);
  const bool fixed = FixedThresholdShown(ui);
  const bool raw = ui.GetCtrlInt(kRawToggle) != 0;
  const SampleTable& threshold =
      fixed ? p.fixedThdLine : (raw ? p.scaledThdCurve : p.storedThdCurve);
  PlotVideo(sensor, ui, p.videoSamples, threshold, CurrentAxis(p, sensor.identity));
}

void RegisterVideoGraphCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_BINSWmillimeter",
               [&app](const CallbackArgs& args) { return CC_BINSWmillimeter(app, args); });
  registry.Add("CC_TOGGButtonRaw",
               [&app](const CallbackArgs& args) { return CC_TOGGButtonRaw(app, args); });
  registry.Add("CC_GRAPHVideo",
               [&app](const CallbackArgs& args) { return CC_GRAPHVideo(app, args); });
  registry.Add("CC_BINSWvideoMarkers",
               [&app](const CallbackArgs& args) { return CC_BINSWvideoMarkers(app, args); });
}

}  // namespace torix
