// The calibration procedure on TabCalibAdjust: calibration mode on and off,
// a new slope from a reference object, saving or discarding it, the factory
// slope and the typed slope. While a transfer loop owns the link the
// commands go to it as pending requests; it serves them after its next frame.
#include "app/app.h"
#include "app/calib/calibration_callbacks.h"
#include "app/context_help.h"
#include "app/params/para_gui.h"
#include "calib/calib_procedure.h"
#include "monitor/calibration_mode.h"

namespace torix {
namespace {

constexpr const char* kActivateBox = "CheckActivateCalib";
constexpr const char* kAcceptButton = "ButtonAcceptCalib";
constexpr const char* kRefreshButton = "ButtonRefreshCalib";
constexpr const char* kDiscardButton = "ButtonDiscardCalib";
constexpr const char* kSlopeInUse = "NUMslope";

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttribute(control, Attr::Dimmed, dimmed ? 1 : 0);
}

// Discard stays usable: sending stop again is harmless and lets the user
// make sure the sensor left calibration mode.
void EndCalibrationMode(Platform& ui) {
  SetDimmed(ui, kAcceptButton, true);
  SetDimmed(ui, kRefreshButton, true);
  SetDimmed(ui, kActivateBox, false);
  ui.SetCtrlInt(kActivateBox, 0);
}

// The measurement display follows the slope just taken over.
void RefreshUnitsForNewSlope(SensorSession& sensor, Platform& ui) {
  const ParameterSet& s = sensor.params.set;
  UpdateMmScale(sensor, s.umSlope);
  ApplyDisplayUnit(sensor, ui);
  ShowToleranceMillimetres(sensor, ui, s.upperTolerance, s.lowerTolerance);
}

}  // namespace

int CC_CheckActivateCalib(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::ValueChanged) return 0;
  if (app.ui.GetCtrlInt(kActivateBox) == 0) {
    StopCalibrationMode(app.sensor);
    EndCalibrationMode(app.ui);
    return 0;
  }
  for (const char* b : {kAcceptButton, kRefreshButton, kDiscardButton}) SetDimmed(app.ui, b, false);
  StartCalibrationMode(app.sensor);  // returns once its loop has ended
  return 0;
}

int CC_ButtonAcceptCalib(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  (void)ProposeSlopeFromReference(app.sensor, app.ui.GetCtrlDouble("refLengthNum"));
  return 0;
}

int CC_ButtonRefreshCalib(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown && !AdoptNewSlope(app.sensor)) return 0;
  if (args.event == Event::Commit && HaveNewSlope(app.sensor.calib)) {
    RefreshUnitsForNewSlope(app.sensor, app.ui);
    SaveSlopeInUse(app.sensor);
    EndCalibrationMode(app.ui);
  }
  return 0;
}

int CC_ButtonDiscardCalib(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) app.ui.SetCtrlText("statusLine", "STOP calibration...");
  if (args.event == Event::Commit) {
    StopCalibrationMode(app.sensor);
    EndCalibrationMode(app.ui);
  }
  return 0;
}

// Proposes the slope stored at the factory; it is taken over only by a save.
int CC_ButtonGetFactorySettings(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::LeftButtonDown) {
    app.ui.SetCtrlText("statusLine", "READ factory-setting from EEPROM ...");
  }
  if (args.event == Event::Commit) (void)ReadFactorySlope(app.sensor);  // shows its outcome
  return 0;
}

int CC_NUMslope(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::ValueChanged) return 0;
  TakeTypedSlope(app.sensor, app.ui.GetCtrlDouble(kSlopeInUse));
  return 0;
}

}  // namespace torix
