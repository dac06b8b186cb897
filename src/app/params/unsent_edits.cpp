/*
 * Compares the values the controls give with the copy of what the sensor holds, and marks the
 * controls that differ. FieldOf ties a control name to a ParameterSet member, and ValueOf and
 * KeyOf work through that tie. RefreshUnsentMarks keeps unsentControls in step with the coloured
 * frames; the status line and the help text then rely on that record. While no sensor copy is
 * known, nothing counts as unsent.
 */
#include "app/params/unsent_edits.h"

#include <cmath>
#include <cstdio>

#include "platform/platform.h"
#include "session/sensor_session.h"
#include "app/params/para_gui.h"
#include "params/field_controls.h"
#include "params/fixed_point.h"
#include "params/parameter_file.h"

namespace torix {
namespace {

constexpr const char* kTextNotSent = "not sent - Send takes it to the sensor";

// A control and the file key of the field it gives for a set `s`.
struct ControlField {
  const char* control;
  uint16_t ParameterSet::*field;  // nullptr: the slope
};

// The baud rate on the connection page belongs to the link: its Accept
// button changes it, and it is no setting waiting for Send.
constexpr std::string_view kLinkBaudRate = "DROPBaudRate";

// A null control means the name is no parameter control; a null field beside a valid control means
// the slope. Test control before using ValueOf or KeyOf, which would take the first case for the
// slope.
ControlField FieldOf(const std::string& control, const ParameterSet& s) {
  if (control == kLinkBaudRate) return {nullptr, nullptr};
  if (control == kThresholdSlider) {
    // One slider serves two fields: mode 0 gives videoThdFix, any other mode videoThdAuto.
    return {kThresholdSlider, s.videoThdMode == 0 ? &ParameterSet::videoThdFix
                                                  : &ParameterSet::videoThdAuto};
  }
  if (control == kExposureSlider) return {kExposureSlider, &ParameterSet::exposureTime};
  if (control == kSlopeNumeric) return {kSlopeNumeric, nullptr};
  for (const FieldControl& c : kFieldControls) {
    if (control == c.control) return {c.control, c.field};
  }
  return {nullptr, nullptr};
}

uint32_t ValueOf(const ControlField& c, const ParameterSet& s) {
  return c.field != nullptr ? s.*c.field : s.umSlope;
}

const char* KeyOf(const ControlField& c) {
  return c.field != nullptr ? ParaKeyOfField(c.field) : "um-Slope";
}

// Every control that shows a field, in the order the window reads them.
template <typename F>
void ForEachParameterControl(F&& f) {
  for (const FieldControl& c : kFieldControls) {
    // The string_view operand makes this compare characters; two plain pointers would compare
    // addresses.
    if (c.control != kLinkBaudRate) f(c.control);
  }
  for (const char* c : {kExposureSlider, kThresholdSlider, kSlopeNumeric}) f(c);
}

// A field's value in the control's own unit, for the help.
std::string InControlUnit(const ControlField& c, uint32_t value) {
  char text[48];
  if (c.field == &ParameterSet::exposureTime) {
    // The field counts microseconds: 1250 reads "1.25 ms".
    std::snprintf(text, sizeof text, "%.2f ms", value / 1000.0);
  } else if (c.field == nullptr) {
    std::snprintf(text, sizeof text, "%.4f", value / kSlopeScale);
  } else {
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  }
  return text;
}

}  // namespace

bool IsParameterControl(const std::string& control) {
  // A default set is enough, because the threshold mode decides which field the slider has, not
  // whether it has one.
  return FieldOf(control, ParameterSet{}).control != nullptr;
}

void RefreshUnsentMarks(SensorSession& sensor, Platform& ui) {
  ParameterState& p = sensor.params;
  const ParameterSet fromControls = SetFromControls(sensor, ui);
  ForEachParameterControl([&](const char* control) {
    // The set read from the controls picks the field for both sides. With the mode on screen
    // changed from 0 to 1, the slider is compared with the copy's videoThdAuto, not its
    // videoThdFix.
    const ControlField c = FieldOf(control, fromControls);
    const bool unsent = p.sensorCopyKnown && ValueOf(c, fromControls) != ValueOf(c, p.sensorCopy);
    const bool marked = p.unsentControls.count(control) != 0;
    // Only a change goes on, so the frame and the entry in unsentControls switch together and an
    // unchanged control is not written again.
    if (unsent == marked) return;
    ui.SetCtrlAttribute(control, Attr::MarkColor, unsent ? kUnsentMarkColor : 0);
    if (unsent) {
      p.unsentControls.insert(control);
    } else {
      p.unsentControls.erase(control);
    }
  });
}

void NoteParameterEdit(SensorSession& sensor, Platform& ui, const CallbackArgs& args) {
  if (args.event != Event::Commit && args.event != Event::ValueChanged) return;
  if (!IsParameterControl(args.control)) return;
  sensor.params.heldValues.erase(args.control);
  RefreshUnsentMarks(sensor, ui);
  // Relies on the refresh just done: a committed value equal to the sensor's has no mark and stays
  // silent, as does a mere ValueChanged.
  if (args.event != Event::Commit || sensor.params.unsentControls.count(args.control) == 0) return;
  const ControlField c = FieldOf(args.control, SetFromControls(sensor, ui));
  ReportStatus(sensor, std::string(KeyOf(c)) + ": " + kTextNotSent);
}

std::string ParameterHelpNote(const SensorSession& sensor, const std::string& control) {
  const ParameterState& p = sensor.params;
  const ControlField c = FieldOf(control, p.set);
  if (c.control == nullptr) return {};
  std::string note = "\n\nSend takes this value to the sensor.";
  if (const auto held = p.heldValues.find(control); held != p.heldValues.end()) {
    note += "\nShown is not the sensor's value: the sensor holds " +
            InControlUnit(c, held->second.value) +
            ", which this control cannot show; Send returns it unchanged until you move the control.";
  }
  if (p.unsentControls.count(control) != 0) {
    note += "\nNot sent: the sensor still has " + InControlUnit(c, ValueOf(c, p.sensorCopy)) + ".";
  }
  return note;
}

bool ThresholdIsPreview(SensorSession& sensor, Platform& ui) {
  // Asked at every drawing of the video loop: two controls, no more.
  static const std::string kSlider(kThresholdSlider);
  static const std::string kMode("DROPvthdmode");
  const ParameterState& p = sensor.params;
  if (!p.sensorCopyKnown) return false;
  const int mode = ui.GetCtrlInt(kMode);
  const int shown = ui.GetCtrlInt(kSlider);
  // The copy's own mode picks the sent threshold. With copy mode 0 and videoThdFix 40, a slider at
  // 40 is still a preview once the drop-down shows 1, because the modes differ.
  const uint16_t sent = p.sensorCopy.videoThdMode == 0 ? p.sensorCopy.videoThdFix : p.sensorCopy.videoThdAuto;
  return mode != p.sensorCopy.videoThdMode || shown != sent;
}

}  // namespace torix
