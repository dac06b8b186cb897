/*
 * Turns mode values into dimming and visibility of panel controls, written straight to the
 * platform. Nothing is remembered between calls: each function sets both the on and the off state,
 * so it can be repeated with a new mode in any order of modes. The two predicates touch no
 * control, which lets callers ask for a rule without applying it.
 */
#include "app/params/control_couplings.h"

#include <string_view>

#include "platform/platform.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttribute(control, Attr::Dimmed, dimmed ? 1 : 0);
}

void SetVisible(Platform& ui, const char* control, bool visible) {
  ui.SetCtrlAttribute(control, Attr::Visible, visible ? 1 : 0);
}

}  // namespace

// Any mode other than 1 or 2 releases both sliders. ParaToGui calls this before
// RefillPowerModeForSource, which undims the power slider again for sources 0 and 3; the reverse
// order would lose that.
void ApplyPowerModeDimming(Platform& ui, int powerMode) {
  SetDimmed(ui, "SLIDEpower", powerMode == 1);
  SetDimmed(ui, "SLIDEIntegrationTime", powerMode == 2);
}

bool ToleranceEditsLocked(int hardwareMode, int toleranceMode) {
  return hardwareMode == 1 || hardwareMode == 3 || toleranceMode > 0;
}

void SetToleranceEditsDimmed(Platform& ui, bool dimmed) {
  SetDimmed(ui, "NEDITToleranceUP", dimmed);
  SetDimmed(ui, "NEDITToleranceLO", dimmed);
}

void ShowInternalTriggerControls(Platform& ui, bool on) {
  SetDimmed(ui, "NUMtrgPix", !on);
  for (const char* indicator : {"darkPixelDisplay", "triggerLamp", "triggerFrame"}) {
    SetVisible(ui, indicator, on);
  }
}

void ShowAnalogOutputGroup(Platform& ui, bool shown) {
  for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay", "ButtonReset"}) {
    SetVisible(ui, c, shown);
  }
}

namespace {

constexpr const char* kRecorderModeControls[] = {"NUMinctime", "NUMsample", "CBTNStartRecord",
                                                 "PICBTNrecfile", "StopRecordButton"};

}  // namespace

bool RecorderModeDims(const char* control, int rs232Mode) {
  // Tested before the table, which also holds this name: mode 1 dims the interval but leaves
  // NUMsample usable. The string_view compares the characters, not the pointers.
  if (std::string_view(control) == "NUMinctime") return rs232Mode != 0;
  const bool streaming = rs232Mode >= 2;
  for (const char* c : kRecorderModeControls) {
    if (std::string_view(control) == c) return streaming;
  }
  // A control outside the table is never dimmed by the recorder mode.
  return false;
}

void ApplyRecorderModeDimming(Platform& ui, int rs232Mode) {
  for (const char* c : kRecorderModeControls) SetDimmed(ui, c, RecorderModeDims(c, rs232Mode));
  const bool streaming = rs232Mode >= 2;
  // Dimmed controls say nothing by themselves: the status field says why,
  // and its tooltip how to record again. The field keeps a recording's
  // outcome otherwise, so only this text of its own is taken back.
  if (streaming) {
    ui.SetCtrlText("recorderStatus", kTextNoRecordingInStream);
    ui.SetCtrlAttribute("recorderStatus", Attr::TextColor, 0xFF0000);
    ui.SetCtrlAttributeText("recorderStatus", Attr::Tooltip, kTipNoRecordingInStream);
  } else if (ui.GetCtrlText("recorderStatus") == kTextNoRecordingInStream) {
    ui.SetCtrlText("recorderStatus", "");
    ui.SetCtrlAttributeText("recorderStatus", Attr::Tooltip, "");
  }
}

void ShowToleranceMm(SensorSession& sensor, Platform& ui, ToleranceSide side, double pixels) {
  // The slope comes from the stored set, so one merely typed into its control does not count yet.
  const double mm = pixels * sensor.params.set.umSlope / kSlopeToMm;
  const bool upper = side == ToleranceSide::Upper;
  ui.SetCtrlDouble(upper ? "upperTolMmDisplay" : "lowerTolMmDisplay", mm);
  ui.SetCtrlDouble(upper ? "upperTolMmEval" : "lowerTolMmEval", mm);
}

}  // namespace torix
