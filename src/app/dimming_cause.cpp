/*
 * Works back from a dimmed control to the drop-down setting behind it and words that setting for
 * the help text. Everything is read from the controls at the time of the call. ShowContextHelp
 * puts the result between "Dimmed while " and a full stop, so it has to stay a phrase.
 */
#include "app/dimming_cause.h"

#include <string_view>

#include "platform/platform.h"
#include "session/sensor_session.h"
#include "app/params/control_couplings.h"

namespace torix {
namespace {

// The label and tab are fixed wording, not read from the window, so a label renamed there must be
// changed here too.
struct Setting {
  const char* control;  // the drop-down whose value dims
  const char* label;    // its label in the window
  const char* tab;
};

constexpr Setting kHousingControls{"DROPhardware", "Housing controls", "Trigger"};
constexpr Setting kToleranceMode{"DROPtolMode", "Tolerance mode", "Evaluation"};
constexpr Setting kPowerMode{"DROPpowerMode", "Power mode", "Light"};
constexpr Setting kLedSource{"DROPledSource", "LED light source", "Light"};
constexpr Setting kThresholdMode{"DROPvthdmode", "Threshold mode", "Light"};
constexpr Setting kInternalTrigger{"DROPintrgMode", "Internal trigger", "Trigger"};
constexpr Setting kOutputMode{"DROPrs232mode", "Output mode", "Recorder"};

int ValueOf(Platform& ui, const Setting& s) { return ui.GetCtrlInt(s.control); }

std::string Describe(Platform& ui, const Setting& s) {
  const int index = ui.GetIndexFromValue(s.control, ValueOf(ui, s));
  std::string text = std::string("\"") + s.label + "\" on the " + s.tab + " tab";
  // A value that matches no list item leaves the phrase ending at the tab name.
  if (index >= 0) text += " is " + ui.GetListItemLabel(s.control, index);
  return text;
}

// The setting behind the dimming of `control`, when one stands behind it.
const Setting* CauseOf(Platform& ui, std::string_view control) {
  if (control == "NEDITToleranceUP" || control == "NEDITToleranceLO") {
    // Each setting is tested with 0 in the other's place to tell which one locks the edits; if
    // both do, the housing controls are named.
    if (ToleranceEditsLocked(ValueOf(ui, kHousingControls), 0)) return &kHousingControls;
    if (ToleranceEditsLocked(0, ValueOf(ui, kToleranceMode))) return &kToleranceMode;
    return nullptr;
  }
  // These are dimmed by their one setting alone.
  if (control == "SLIDEpower" || control == "SLIDEIntegrationTime") return &kPowerMode;
  if (control == "DROPbgMode") return &kLedSource;
  if (control == "CBTNSaveThreshold") return &kThresholdMode;
  if (control == "NUMtrgPix") return &kInternalTrigger;
  // RecorderModeDims takes a C string, and a string_view need not end in a null character.
  const std::string name(control);
  if (RecorderModeDims(name.c_str(), ValueOf(ui, kOutputMode))) return &kOutputMode;
  return nullptr;
}

}  // namespace

std::string DimmingCause(Platform& ui, const std::string& control) {
  // Must come first: CauseOf names the power mode for SLIDEpower whether or not it is dimmed.
  if (ui.GetCtrlAttribute(control, Attr::Dimmed) == 0.0) return {};
  const Setting* cause = CauseOf(ui, control);
  return cause != nullptr ? Describe(ui, *cause) : std::string();
}

}  // namespace torix
