/*
 * Writes one measurement frame to the window's read-outs, lamps, verdict colours and position bar.
 * The frame is judged once, and the setpoint and tolerances from that judgement feed the edit
 * fields, the millimetre values and the bar, so they agree with the verdict. Settings and line
 * geometry come from the session as it stands at the call, not from the frame. Besides the window,
 * an evaluation can change the session's copy of the sensor's setpoint, which the marks for unsent
 * edits depend on.
 */
#include "app/monitor/measurement_readouts.h"

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/params/unsent_edits.h"
#include "monitor/measurement_evaluation.h"

namespace torix {
namespace {

// The graph's vertical axis runs from 0 to 1 and carries no measured quantity; 0.5 only divides
// the two halves.
constexpr const char* kPositionGraph = "positionGraph";
constexpr double kBarMiddle = 0.5;
constexpr double kBarTop = 1.0;
constexpr double kBarBottom = 0.0;

void ShowVerdict(Platform& ui, bool good) {
  const uint32_t colour = good ? kVerdictGood : kVerdictBad;
  ui.SetCtrlAttribute("measValueMmDisplay", Attr::TextBgColor, colour);
  ui.SetCtrlAttribute("measValuePixelDisplay", Attr::TextBgColor, colour);
}

// An input state and hardware mode that yield no lamps leave both lamps and the label as the last
// frame set them.
void ShowLamps(Platform& ui, uint16_t inputState, uint16_t hardwareMode) {
  const std::optional<InputLamps> lamps = LampsFor(inputState, hardwareMode);
  if (!lamps) return;
  ui.SetCtrlInt("in0Lamp", lamps->in0 ? 1 : 0);
  ui.SetCtrlInt("in1Lamp", lamps->in1 ? 1 : 0);
  ui.SetCtrlAttributeText("in1Lamp", Attr::LabelText, lamps->button ? "BTN" : "IN1");
}

// The comparison is strict: with triggerPixel at 100, 100 dark pixels still count as untriggered
// and 101 light the lamp.
void ShowInternalTrigger(Platform& ui, const MeasurementFrame& f, const ParameterSet& set) {
  if (set.intTriggerMode == 0) return;  // its read-outs are hidden then
  const bool dark = f.darkPixels > set.triggerPixel;
  ui.SetCtrlAttribute("darkPixelDisplay", Attr::TextBgColor, dark ? kTriggeredBg : kUntriggeredBg);
  ui.SetCtrlInt("triggerLamp", dark ? 1 : 0);
}

void DrawPositionBar(Platform& ui, const PositionBar& bar, const ParameterSet& set,
                     int pixelCount) {
  ui.SetAxisRange(kPositionGraph, Axis::X, 1.0, pixelCount);
  // The bar's halves: shadow above, tolerance below.
  ui.SetAxisRange(kPositionGraph, Axis::YLeft, kBarBottom, kBarTop);
  ui.SetGraphCursor(kPositionGraph, 2, set.evalBegin, kBarMiddle);
  ui.SetGraphCursor(kPositionGraph, 3, set.evalEnd, kBarMiddle);
  // The rectangles of the previous frame go first, otherwise each frame would draw over the older
  // ones.
  ui.DeleteGraphPlot(kPositionGraph, -1, false);
  ui.SetGraphCursor(kPositionGraph, 1, bar.cursor, kBarMiddle);
  if (bar.shadow) {
    ui.PlotRectangle(kPositionGraph, bar.shadow->from, kBarMiddle, bar.shadow->to, kBarTop,
                     kShadowColour, kShadowColour);
  }
  // Only the first bar.bands entries of the array are drawn; with 0 the lower half stays empty.
  for (int i = 0; i < bar.bands; ++i) {
    const BarSpan& band = bar.band[static_cast<size_t>(i)];
    ui.PlotRectangle(kPositionGraph, band.from, kBarBottom, band.to, kBarMiddle, kBandColour,
                     kBandColour);
  }
}

// The slider of the quantity named by the power mode follows the frame; in other modes both
// sliders keep their values. An actualExposure of 2500 is shown as 2.5.
void FollowDynamicLight(Platform& ui, const MeasurementFrame& f, uint16_t powerMode) {
  if (powerMode == 1) ui.SetCtrlInt("SLIDEpower", f.actualPower);
  if (powerMode == 2) ui.SetCtrlDouble("SLIDEIntegrationTime", f.actualExposure / 1000.0);
}

// The flag lives in the monitor state, so the next double-click reverses it; the frame around the
// group stays visible either way.
int CC_DECOmaxmin1(App& app, const CallbackArgs& args) {
  if (args.event != Event::LeftDoubleClick) return 0;
  MonitorState& m = app.sensor.monitor;
  m.maxMinShown = !m.maxMinShown;
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay", "ButtonReset"}) {
    app.ui.SetCtrlAttribute(c, Attr::Visible, m.maxMinShown);
  }
  app.ui.SetCtrlAttribute("maxMinFrame", Attr::Visible, 1);
  return 0;
}

}  // namespace

void EvaluateMeasurementFrame(SensorSession& sensor, Platform& ui) {
  EvaluateMeasurementFrame(sensor, ui, sensor.measurement);
}

// All values must be read from f and not from sensor.measurement, because a caller may pass a
// frame it stored earlier.
void EvaluateMeasurementFrame(SensorSession& sensor, Platform& ui, const MeasurementFrame& f) {
  const ParameterSet& set = sensor.params.set;
  const int pixelCount = sensor.identity.hw.pixelCount;
  const bool mm = sensor.params.mmMode == 1;
  // Converts only when millimetres are selected. The edge, dark-pixel and setpoint fields bypass
  // it and show the frame's numbers unchanged.
  auto inUnit = [&](double pixels) { return mm ? PixelsToMm(set.umSlope, pixels) : pixels; };

  ui.SetCtrlInt("leftEdgeDisplay", f.leftEdge);
  ui.SetCtrlInt("rightEdgeDisplay", f.rightEdge);
  ui.SetCtrlInt("measValuePixelDisplay", f.measValue);
  ui.SetCtrlDouble("maxDisplay", inUnit(f.maxValue));
  ui.SetCtrlDouble("minDisplay", inUnit(f.minValue));

  // The precision changes with the rate, so it is set before the value it applies to.
  const ScanRate rate = ScanRateOf(f.cycleTime);
  ui.SetCtrlAttribute("scanRateDisplay", Attr::Precision, rate.decimals);
  ui.SetCtrlDouble("scanRateDisplay", rate.value);

  ui.SetCtrlInt("darkPixelDisplay", f.darkPixels);
  ui.SetCtrlInt("NEDITTeach", f.reference);
  const Judgement judged = JudgeMeasurement(f, set, pixelCount);
  const int ref = judged.setpoint;

  ShowLamps(ui, f.inputState, set.hardwareMode);
  ShowInternalTrigger(ui, f, set);
  ui.SetCtrlDouble("analogValueDisplay", inUnit(AnalogOutputValue(f, set.analogMode)));

  const TolerancePair pair = judged.tolerances;
  ui.SetCtrlInt("NEDITToleranceUP", pair.up);
  ui.SetCtrlInt("NEDITToleranceLO", pair.lo);
  // The sensor's setpoint and tolerances are back in their fields: what was
  // typed there is gone, and so is its mark.
  ParameterState& p = sensor.params;
  // The marks are refreshed only if the setpoint moved or some are still showing, which spares the
  // work on most unchanged frames. With a stored setpoint of 500 and a frame reporting 520, the
  // copy becomes 520 before the refresh compares against it.
  if (p.sensorCopyKnown && (p.sensorCopy.teachValue != f.reference || !p.unsentControls.empty())) {
    p.sensorCopy.teachValue = f.reference;
    RefreshUnsentMarks(sensor, ui);
  }

  // This value arrives in micrometres, so 12345 shows as 12.345; the tolerances and the setpoint
  // are in pixels and need the slope instead.
  ui.SetCtrlDouble("measValueMmDisplay", f.measValueUm / 1000.0);
  const double upMm = PixelsToMm(set.umSlope, pair.up);
  const double loMm = PixelsToMm(set.umSlope, pair.lo);
  ui.SetCtrlDouble("upperTolMmDisplay", upMm);
  ui.SetCtrlDouble("upperTolMmEval", upMm);
  ui.SetCtrlDouble("lowerTolMmDisplay", loMm);
  ui.SetCtrlDouble("lowerTolMmEval", loMm);
  ui.SetCtrlDouble("teachMmDisplay", PixelsToMm(set.umSlope, ref));

  ShowVerdict(ui, judged.inside);

  // While the box is ticked the calibration field follows the measured pixel value; once unticked
  // it keeps the last one.
  if (ui.GetCtrlInt("CheckActivateCalib") != 0) ui.SetCtrlInt("calibPixelValue", f.measValue);

  const LineGeometry line{pixelCount, sensor.identity.minPixel, sensor.identity.maxPixel};
  DrawPositionBar(ui, BuildPositionBar(f, set.evalMode, ref, pair, line), set, pixelCount);
  FollowDynamicLight(ui, f, set.powerMode);
}

// The callback holds the App by reference, so the App must live as long as the registry can call
// it.
void RegisterMeasurementDisplayCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_DECOmaxmin1",
               [&app](const CallbackArgs& args) { return CC_DECOmaxmin1(app, args); });
}

}  // namespace torix
