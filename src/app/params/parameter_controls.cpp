// TabEvaluation, TabTrigger, the evaluation window and the output mode.
#include "app/params/parameter_controls.h"

#include <string>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/monitor/video_graph.h"
#include "app/params/control_couplings.h"
#include "app/params/para_gui.h"
#include "params/control_limits.h"
#include "params/threshold_curve.h"

namespace torix {
namespace {

constexpr const char* kToleranceUp = "NEDITToleranceUP";
constexpr const char* kToleranceLo = "NEDITToleranceLO";

// The evaluation-window cursors sit at the top of the position bar while
// the user moves them.
constexpr double kCursorTop = 1.0;

int HelpOnly(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

int Shown(App& app, const char* control) { return app.ui.GetCtrlInt(control); }

void RefreshToleranceLock(App& app) {
  SetToleranceEditsDimmed(app.ui,
                          ToleranceEditsLocked(Shown(app, "DROPhardware"), Shown(app, "DROPtolMode")));
}

int CC_DROPtolMode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  RefreshToleranceLock(app);
  if (Shown(app, "DROPtolMode") == 0) {
    // Back to tolerances by hand: the edits start from the set's values.
    const ParameterSet& s = app.params.set;
    app.ui.SetCtrlInt(kToleranceUp, s.upperTolerance);
    app.ui.SetCtrlInt(kToleranceLo, s.lowerTolerance);
    ShowToleranceMm(app, ToleranceSide::Upper, s.upperTolerance);
    ShowToleranceMm(app, ToleranceSide::Lower, s.lowerTolerance);
  }
  return 0;
}

int CC_DROPanaMode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  const bool shown = Shown(app, "DROPanaMode") != 0;
  ShowAnalogOutputGroup(app.ui, shown);
  // A double click on the group's frame toggles from what is shown now.
  app.monitor.maxMinShown = shown ? 1 : 0;
  return 0;
}

// Both tolerances are measured from the setpoint the sensor has (the field),
// not from what the teach numeric shows before it is sent.
int CC_NEDITToleranceUP(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::ValueChanged) return 0;
  const int typed = Shown(app, kToleranceUp);
  const uint16_t value =
      LimitUpperTolerance(typed, app.params.set.teachValue, app.identity.hw.pixelCount);
  if (value != typed) app.ui.SetCtrlInt(kToleranceUp, value);
  ShowToleranceMm(app, ToleranceSide::Upper, value);
  return 0;
}

int CC_NEDITToleranceLO(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::ValueChanged) return 0;
  const int typed = Shown(app, kToleranceLo);
  const uint16_t value = LimitLowerTolerance(typed, app.params.set.teachValue);
  if (value != typed) app.ui.SetCtrlInt(kToleranceLo, value);
  ShowToleranceMm(app, ToleranceSide::Lower, value);
  return 0;
}

// The value only goes to the sensor with the next send; the millimetres use
// the slope in use, like every other millimetre read-out (a calibration
// saved since the connection differs from the XFLASH record).
int CC_NEDITTeach(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  const int value = LimitTeachValue(Shown(app, "NEDITTeach"), app.identity.hw.pixelCount);
  app.ui.SetCtrlInt("NEDITTeach", value);
  app.ui.SetCtrlDouble("teachMmDisplay", value * app.params.set.umSlope / kSlopeToMm);
  return 0;
}

int CC_DROPhardware(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  RefreshToleranceLock(app);
  return 0;
}

int CC_DROPintrgMode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::ValueChanged) return 0;
  const int mode = Shown(app, "DROPintrgMode");
  ShowInternalTriggerControls(app.ui, mode == 1 || mode == 2);
  return 0;
}

// Begin (cursor 2) and end (cursor 3) of the evaluation window. A clamped
// value is written into the set at once, so the bar and the set agree.
int EvalWindowEdge(App& app, const CallbackArgs& args, bool begin) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  const IdentityState& id = app.identity;
  const PixelBounds bounds = EvalWindowBounds(id.minPixel, id.maxPixel, id.hw.pixelCount);
  const char* control = begin ? "NEDITEdgeLeft" : "NEDITEdgeRight";
  const int typed = Shown(app, control);
  const int value = begin ? ClampEvalBegin(typed, bounds) : ClampEvalEnd(typed, bounds);
  if (value != typed) {
    (begin ? app.params.set.evalBegin : app.params.set.evalEnd) = static_cast<uint16_t>(value);
  }
  app.ui.SetCtrlInt(control, value);
  app.ui.SetGraphCursor("positionGraph", begin ? 2 : 3, value, kCursorTop);
  ShowVideoMarkers(app);
  return 0;
}

int CC_DROPrs232mode(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::ValueChanged) return 0;
  ApplyRecorderModeDimming(app.ui, Shown(app, "DROPrs232mode"));
  return 0;
}

bool SensorReachable(const App& app) {
  const LinkSession& s = app.session;
  const bool open = s.transportKind == kTcp ? s.tcpConnected > 0 : s.serialOpen > 0;
  return open && app.identity.sensorUnusable == 0;
}

}  // namespace

void ShowParameterDependentControls(App& app) {
  ParaToGui(app);
  // The analog-output group keeps its own start (hidden until asked for).
  const ParameterSet& s = app.params.set;
  ApplyRecorderModeDimming(app.ui, s.rs232Mode);

  // The AUTO threshold lives in the sensor: show the curve it stores. The
  // identification's message stays the one in the status line.
  if (s.videoThdMode != 1 || !SensorReachable(app) ||
      app.transfer.state != TransferState::Idle || app.link.Busy()) {
    return;
  }
  const std::string message = app.session.statusText;
  ShowVideoGraph(app);
  if (!ReadVideoCurve(app, kStoredThreshold)) {
    ShowStatus(app);
    return;
  }
  app.session.statusText = message;
  ParameterState& p = app.params;
  p.autoThdCurve = p.storedThdCurve;
  PlotVideo(app, p.videoSamples, p.autoThdCurve, CurrentAxis(p, app.identity));
}

void RegisterParameterControlCallbacks(App& app, CallbackRegistry& registry) {
  auto add = [&](const char* name, int (*callback)(App&, const CallbackArgs&)) {
    registry.Add(name, [&app, callback](const CallbackArgs& args) { return callback(app, args); });
  };
  // Controls that only explain themselves; Send collects their values. The
  // CCD mode's minimum exposure is applied when the exposure slider moves.
  for (const char* name :
       {"CC_DROPevalmode", "CC_DROPpolarity", "CC_DROPaverage", "CC_BINSWoutMode",
        "CC_DROPzoomMode", "CC_DROP_TrigMode", "CC_NUMtrgPix", "CC_DROPopMode"}) {
    add(name, HelpOnly);
  }
  add("CC_DROPtolMode", CC_DROPtolMode);
  add("CC_DROPanaMode", CC_DROPanaMode);
  add("CC_NEDITToleranceUP", CC_NEDITToleranceUP);
  add("CC_NEDITToleranceLO", CC_NEDITToleranceLO);
  add("CC_NEDITTeach", CC_NEDITTeach);
  add("CC_DROPhardware", CC_DROPhardware);
  add("CC_DROPintrgMode", CC_DROPintrgMode);
  registry.Add("CC_NEDITEdgeLeft",
               [&app](const CallbackArgs& args) { return EvalWindowEdge(app, args, true); });
  registry.Add("CC_NEDITEdgeRight",
               [&app](const CallbackArgs& args) { return EvalWindowEdge(app, args, false); });
  add("CC_DROPrs232mode", CC_DROPrs232mode);
  RegisterLightControlCallbacks(app, registry);
  RegisterThresholdStoreCallbacks(app, registry);
  RegisterTeachResetCallbacks(app, registry);
}

}  // namespace torix
