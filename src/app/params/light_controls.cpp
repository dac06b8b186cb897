// TabLight: light source, power, exposure and the video threshold.
#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/monitor/video_graph.h"
#include "app/params/control_couplings.h"
#include "app/params/para_gui.h"
#include "app/params/parameter_controls.h"
#include "app/params/unlisted_value_controls.h"
#include "params/control_limits.h"

namespace torix {
namespace {

constexpr const char* kThresholdSlider = "SLIDEVideoThreshold";
constexpr const char* kThresholdMode = "DROPvthdmode";
constexpr const char* kPowerModeList = "DROPpowerMode";
constexpr int kModeFixed = 0;
constexpr int kModeAuto = 1;
constexpr int kPowerStatic = 0;

int Shown(Platform& ui, const char* control) { return ui.GetCtrlInt(control); }

// Light source 3 is only switched: the slider snaps to off or full power.
int CC_SLIDEpower(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  if (Shown(app.ui, "DROPledSource") == 3) {
    app.ui.SetCtrlInt("SLIDEpower", SnapOnOffPower(Shown(app.ui, "SLIDEpower")));
  }
  return 0;
}

int CC_SLIDEIntegrationTime(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::ValueChanged) return 0;
  const double minimum =
      MinimumExposureMs(app.sensor.identity.minExposureMs, Shown(app.ui, "DROPopMode"));
  if (app.ui.GetCtrlDouble("SLIDEIntegrationTime") < minimum) {
    app.ui.SetCtrlDouble("SLIDEIntegrationTime", minimum);
  }
  return 0;
}

// The threshold the slider would give, drawn at once. Nothing is written
// into the set: Send takes the slider over.
void PreviewThreshold(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  const AxisTable& axis = CurrentAxis(p, sensor.identity);
  const auto percent = static_cast<uint16_t>(Shown(ui, kThresholdSlider));
  ShowVideoGraph(ui);
  if (Shown(ui, kThresholdMode) == kModeFixed) {
    FillThresholdLevel(p.fixedThdLine, sensor.identity.videoFullScale, percent);
    PlotVideo(sensor, ui, p.videoSamples, p.fixedThdLine, axis);
    return;
  }
  if (Shown(ui, kThresholdMode) != kModeAuto) return;
  for (size_t i = 0; i < kVideoSamples; ++i) {
    // Wide arithmetic: a full-scale sample times the percentage exceeds 16 bits.
    p.scaledThdCurve[i] = static_cast<int16_t>(static_cast<int32_t>(p.videoSamples[i]) * percent / 100);
  }
  PlotVideoWithPreview(sensor, ui, p.videoSamples, p.autoThdCurve, p.scaledThdCurve, axis);
}

int CC_SLIDEVideoThreshold(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    case Event::LeftButtonDown:
      // Choosing an AUTO threshold needs a still profile: the running
      // transfer ends at its next check.
      if (Shown(app.ui, kThresholdMode) == kModeAuto) StopTransfer(app.sensor.transfer);
      break;
    case Event::Commit:
      NarrowSliderToItsRange(app.ui, app.sensor.params.unlisted, kThresholdSlider);
      PreviewThreshold(app.sensor, app.ui);
      break;
    default:
      break;
  }
  return 0;
}

int CC_DROPvthdmode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  ParameterState& p = app.sensor.params;
  const AxisTable& axis = CurrentAxis(p, app.sensor.identity);
  const int mode = Shown(app.ui, kThresholdMode);
  // Only an AUTO curve can be stored in the sensor.
  app.ui.SetCtrlAttribute("CBTNSaveThreshold", Attr::Dimmed, mode == kModeFixed ? 1 : 0);
  if (mode == kModeFixed) {
    FillThresholdLevel(p.fixedThdLine, app.sensor.identity.videoFullScale, p.set.videoThdFix);
    ShowThresholdOnSlider(app.sensor, app.ui, p.set.videoThdFix);
    PlotVideo(app.sensor, app.ui, p.videoSamples, p.fixedThdLine, axis);
  } else if (mode == kModeAuto) {
    ShowThresholdOnSlider(app.sensor, app.ui, p.set.videoThdAuto);
    const bool raw = Shown(app.ui, "TOGGButtonRaw") != 0;
    PlotVideo(app.sensor, app.ui, p.videoSamples, raw ? p.scaledThdCurve : p.autoThdCurve, axis);
  }
  return 0;
}

int CC_DROPpowerMode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  ApplyPowerModeDimming(app.ui, Shown(app.ui, kPowerModeList));
  return 0;
}

// Sources 0 and 3 have neither background compensation nor dynamic power
// control. The power mode shown stays when the new list has it; otherwise
// STATIC, and the sliders follow it.
int CC_DROPledSource(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  Platform& ui = app.ui;
  const int source = Shown(ui, "DROPledSource");
  const bool basic = source == 0 || source == 3;
  ui.SetCtrlAttribute("DROPbgMode", Attr::Dimmed, basic ? 1 : 0);
  if (basic) ui.SetCtrlInt("DROPbgMode", 0);
  const int powerMode = Shown(ui, kPowerModeList);
  RefillPowerModeList(ui, !basic);
  if (ui.GetIndexFromValue(kPowerModeList, powerMode) >= 0) {
    ui.SetCtrlInt(kPowerModeList, powerMode);
  } else {
    ui.SetCtrlInt(kPowerModeList, kPowerStatic);
    ApplyPowerModeDimming(ui, kPowerStatic);
  }
  return 0;
}

int HelpOnly(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

void RegisterLightControlCallbacks(App& app, CallbackRegistry& registry) {
  auto add = [&](const char* name, int (*callback)(App&, const CallbackArgs&)) {
    registry.Add(name, [&app, callback](const CallbackArgs& args) { return callback(app, args); });
  };
  add("CC_DROPbgMode", HelpOnly);
  add("CC_DROP_FilterType", HelpOnly);
  add("CC_SLIDEpower", CC_SLIDEpower);
  add("CC_SLIDEIntegrationTime", CC_SLIDEIntegrationTime);
  add("CC_SLIDEVideoThreshold", CC_SLIDEVideoThreshold);
  add("CC_DROPvthdmode", CC_DROPvthdmode);
  add("CC_DROPpowerMode", CC_DROPpowerMode);
  add("CC_DROPledSource", CC_DROPledSource);
}

}  // namespace torix
