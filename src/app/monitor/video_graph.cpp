/*
 * Draws the sensor's video profile with its threshold and position markers, and switches the graph
 * between pixels and millimetres. A drawing picks a threshold table and an x table from the app's
 * parameter record, then clears the graph, plots the curves, sets the markers and refreshes once.
 * PlotVideo and PlotVideoWithPreview recognise tables by address, so callers must pass the
 * record's own tables and not copies. The unit last applied is kept in currentAxisIsMm, which
 * marker updates between drawings rely on.
 */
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
// Numbers start at 1 and stay fixed, so setting a marker again addresses the same one instead of
// adding another.
enum VideoMarker { kMarkerBegin = 1, kMarkerEnd, kMarkerLeftEdge, kMarkerRightEdge };

constexpr const char* kMarkerSwitchHelp =
    "EDGES:\nShow the evaluation window (Begin, End) and the\nedges the sensor found "
    "(Left, Right) as markers\non the video signal.";

// The evaluation window as Begin and End show it and the edges of the latest
// measurement frame (none where the sensor found none), in the unit of the
// x table.
void SetVideoMarkers(App& app, bool mm) {
  Platform& ui = app.ui;
  // With the switch off the four markers are still passed on, as not visible, which takes down
  // those shown before.
  const bool on = ui.GetCtrlInt(kMarkerSwitch) != 0;
  // Begin, End and the edges are in pixels, so one factor places them on either axis: at 0.02 mm
  // per pixel, a Begin of 100 stands at 2.0.
  const double scale = mm ? app.params.mmPerPixel : 1.0;
  const double begin = ui.GetCtrlInt("NEDITEdgeLeft");
  const double end = ui.GetCtrlInt("NEDITEdgeRight");
  const MeasurementFrame& f = app.measurement;
  // The window's names stand inside it, so they stay in view at the line's ends.
  ui.SetGraphMarker(kGraph, kMarkerBegin, on, begin * scale, kWindowMarkerColour, "Begin",
                    MarkerSide::Right);
  ui.SetGraphMarker(kGraph, kMarkerEnd, on, end * scale, kWindowMarkerColour, "End", MarkerSide::Left);
  // An edge of 0 means none was found. Each edge is tested by itself, so one can show without the
  // other.
  ui.SetGraphMarker(kGraph, kMarkerLeftEdge, on && f.leftEdge > 0, f.leftEdge * scale,
                    kEdgeMarkerColour, "Left", MarkerSide::Centre);
  ui.SetGraphMarker(kGraph, kMarkerRightEdge, on && f.rightEdge > 0, f.rightEdge * scale,
                    kEdgeMarkerColour, "Right", MarkerSide::Centre);
}

int CC_BINSWvideoMarkers(App& app, const CallbackArgs& args) {
  if (args.event == Event::RightClick) {
    ShowHelpText(app, args, "mainPanel", kMarkerSwitchHelp);
  } else if (args.event == Event::ValueChanged) {
    ShowVideoMarkers(app);
  }
  return 0;
}

// Copies both tables into the shared plotX and plotY buffers before plotting. The next call
// overwrites them, so they hold just the latest curve.
template <typename Table>
void PlotTable(App& app, const Table& y, const AxisTable& x, uint32_t colour, bool thin = false) {
  ParameterState& p = app.params;
  p.plotX.assign(x.begin(), x.end());
  p.plotY.assign(y.begin(), y.end());
  app.ui.PlotXY(kGraph, p.plotX, p.plotY, colour, LineStyle::Solid, thin);
}

// Names for the pointer read-out and saved tables, by the unit of the x table.
const GraphDescription& VideoDescription(bool mm) {
  // The third curve is the AUTO slider's preview.
  static const GraphDescription kPixels{"pixel", {"intensity", "threshold", "preview"}, true};
  static const GraphDescription kMillimetres{"mm", {"intensity", "threshold", "preview"}, true};
  return mm ? kMillimetres : kPixels;
}

bool UnitSwitchIsMm(App& app) { return app.ui.GetCtrlInt("unitSwitch") != 0; }

bool FixedThresholdShown(App& app) { return app.ui.GetCtrlInt("DROPvthdmode") == 0; }

int CC_BINSWmillimeter(App& app, const CallbackArgs& args) {
  if (args.event == Event::ValueChanged) ChangeVideoUnit(app);
  ShowHelpOnRightClick(app, args);
  return 0;
}

// Switching the toggle on fills both slider levels from the current parameter set, whichever
// threshold mode is chosen. Switching it off changes no table; the next drawing picks its curve by
// the toggle's state.
int CC_TOGGButtonRaw(App& app, const CallbackArgs& args) {
  if (args.event != Event::ValueChanged || app.ui.GetCtrlInt(kRawToggle) == 0) return 0;
  ParameterState& p = app.params;
  const uint16_t fullScale = app.identity.videoFullScale;
  FillThresholdLevel(p.fixedThdLine, fullScale, p.set.videoThdFix);
  FillThresholdLevel(p.scaledThdCurve, fullScale, p.set.videoThdAuto);
  return 0;
}

int CC_GRAPHVideo(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

// previewLabelShown remembers what the axis says, so a running loop renames and refreshes for the
// label when the answer changes and not in each cycle.
void LabelThresholdPreview(App& app, bool drawnFromSlider) {
  const bool preview = drawnFromSlider && ThresholdIsPreview(app);
  if (preview == app.params.previewLabelShown) return;
  app.params.previewLabelShown = preview;
  app.ui.SetAxisName(kGraph, Axis::YLeft, preview ? kTextPreviewNotSent : "");
  // Drawings turn the graph's own refresh off; the label must show at once,
  // also after a Send that draws nothing.
  app.ui.RefreshGraph(kGraph);
}

void PlotVideo(App& app, const VideoTable& samples, const SampleTable& threshold,
               const AxisTable& x) {
  // The fixed line and the scaled curve are worked out from the slider.
  const ParameterState& p = app.params;
  // Compares addresses, not contents: a copy of the fixed line would count as a curve from the
  // sensor and lose its preview label.
  LabelThresholdPreview(app, &threshold == &p.fixedThdLine || &threshold == &p.scaledThdCurve);
  app.ui.DeleteGraphPlot(kGraph, -1, false);
  // With refresh held back until the end, the curves and markers appear together rather than one
  // by one.
  app.ui.SetGraphAutoRefresh(kGraph, false);
  app.ui.SetGraphDescription(kGraph, VideoDescription(&x == &app.params.mmAxis));
  PlotTable(app, samples, x, kVideoColour);
  PlotTable(app, threshold, x, kThresholdColour);
  SetVideoMarkers(app, &x == &app.params.mmAxis);
  app.ui.RefreshGraph(kGraph);
}

// Like PlotVideo, with a third curve in the threshold's colour, told apart by its thin line. It is
// plotted last, matching its place in the description's names.
void PlotVideoWithPreview(App& app, const VideoTable& samples, const SampleTable& threshold,
                          const SampleTable& preview, const AxisTable& x) {
  LabelThresholdPreview(app);
  app.ui.DeleteGraphPlot(kGraph, -1, false);
  app.ui.SetGraphAutoRefresh(kGraph, false);
  app.ui.SetGraphDescription(kGraph, VideoDescription(&x == &app.params.mmAxis));
  PlotTable(app, samples, x, kVideoColour);
  PlotTable(app, threshold, x, kThresholdColour);
  PlotTable(app, preview, x, kThresholdColour, /*thin=*/true);
  SetVideoMarkers(app, &x == &app.params.mmAxis);
  app.ui.RefreshGraph(kGraph);
}

// Takes the unit from the axis as last set, not from the switch, so the markers fit the curves
// already on the graph.
void ShowVideoMarkers(App& app) {
  SetVideoMarkers(app, app.params.currentAxisIsMm);
  app.ui.RefreshGraph(kGraph);
}

void ShowVideoGraph(App& app) {
  app.ui.SetCtrlAttr(kGraph, Attr::Visible, 1);
  app.ui.SetCtrlAttr(kMarkerSwitch, Attr::Visible, 1);
  app.ui.SetCtrlAttr("GRAPHRaw", Attr::Visible, 0);
  HideStatistics(app);
}

void DescribeGraphs(App& app) {
  app.ui.SetGraphDescription(kGraph, VideoDescription(app.params.currentAxisIsMm));
  app.ui.SetGraphDescription(
      "GRAPHRaw",
      {"cycle", {"high limit", "low limit", "setpoint", "value", "minimum", "maximum"}, false});
}

void SetVideoAxes(App& app) {
  const bool mm = UnitSwitchIsMm(app);
  app.ui.SetAxisRange(kGraph, Axis::YLeft, 1.0, app.identity.videoFullScale);
  if (mm) {
    app.ui.SetAxisRange(kGraph, Axis::X, 0.0, app.params.fieldSizeMm);
    app.ui.SetCtrlText("axisLabel", "Linear Image Sensor [mm]");
  } else {
    app.ui.SetAxisRange(kGraph, Axis::X, 1.0, app.identity.hw.pixelCount);
    app.ui.SetCtrlText("axisLabel", "Linear Image Sensor [pixel]");
  }
  app.params.currentAxisIsMm = mm;
}

// Stores the unit before anything is redrawn. The roll graph reads mmMode when it computes its
// next cycle, and the video markers read currentAxisIsMm.
void ChangeVideoUnit(App& app) {
  ParameterState& p = app.params;
  Platform& ui = app.ui;
  const bool mm = UnitSwitchIsMm(app);
  p.mmMode = mm ? 1 : 0;
  p.currentAxisIsMm = mm;
  if (mm) {
    // Whole millimetres at the end of the axis keep the scale readable.
    const double end = std::ceil(p.fieldSizeMm);
    // A field of 12.3 mm gives an axis that ends at 13.
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, end);
    ui.SetAxisRange(kGraph, Axis::X, 0.0, end);
    ui.SetAxisPrecision(kGraph, Axis::X, 1);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [mm]");
  } else {
    ui.SetAxisRange("GRAPHRaw", Axis::YLeft, 1.0, app.identity.videoFullScale);
    ui.SetAxisRange(kGraph, Axis::X, 1.0, app.identity.hw.pixelCount);
    ui.SetAxisPrecision(kGraph, Axis::X, 0);
    ui.SetCtrlText("axisLabel", "Linear Image Sensor [pixel]");
  }
  const int decimals = mm ? app.identity.mmDecimals : 0;
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay"}) {
    ui.SetCtrlAttr(c, Attr::Precision, decimals);
  }
  // A running loop redraws with the new unit in its next cycle.
  if (app.transfer.state != TransferState::Idle) return;
  // Reached when no transfer is under way: the samples already held are plotted again over the new
  // x table.
  PlotVideo(app, p.videoSamples, ThresholdInUse(app), CurrentAxis(p, app.identity));
}

// Returns a reference into the parameter record, which keeps PlotVideo's address comparison valid.
const SampleTable& ThresholdInUse(App& app) {
  return FixedThresholdShown(app) ? app.params.fixedThdLine : app.params.storedThdCurve;
}

void DrawVideoCycle(App& app) {
  BinariseVideoCycle(app);
  PlotVideoCycle(app);
}

// Null while the raw toggle is off, meaning there is no threshold to binarise with. Otherwise the
// pointer leads into the parameter record, so its contents follow later changes there.
const SampleTable* BinaryViewThreshold(App& app) {
  ParameterState& p = app.params;
  if (app.ui.GetCtrlInt(kRawToggle) == 0) return nullptr;
  return FixedThresholdShown(app) ? &p.fixedThdLine : &p.autoThdCurve;
}

void PlotVideoCycle(App& app) {
  ParameterState& p = app.params;
  app.ui.DeleteGraphPlot(kGraph, -1, false);
  app.ui.SetGraphAutoRefresh(kGraph, false);
  const bool fixed = FixedThresholdShown(app);
  const bool raw = app.ui.GetCtrlInt(kRawToggle) != 0;
  // The fixed mode wins over the toggle. In AUTO mode, toggle on draws scaledThdCurve, which may
  // carry the preview label, and toggle off draws storedThdCurve, which never does.
  const SampleTable& threshold =
      fixed ? p.fixedThdLine : (raw ? p.scaledThdCurve : p.storedThdCurve);
  PlotVideo(app, p.videoSamples, threshold, CurrentAxis(p, app.identity));
}

// The callbacks hold a reference to the app, so it must outlive their use by the registry.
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
