// Parameter controls whose value the sensor does not have: a coloured frame
// round each, "not sent" in the status line when such a value is entered,
// and a word in the control's help. A value typed while stopped is not a
// setting yet: Send takes it to the sensor, and a running measurement puts
// the sensor's setpoint and tolerances back into their fields.
#pragma once

#include <string>

#include "platform/view_port.h"

namespace torix {

struct App;
class Platform;
struct SensorSession;

inline constexpr const char* kTextPreviewNotSent = "preview (not sent)";

// The colour of the frame round a control whose value is not sent.
inline constexpr int kUnsentMarkColor = 0xFF8C00;

// Marks every parameter control whose value differs from the set the sensor
// was last sent or read from, and clears the others.
void RefreshUnsentMarks(SensorSession& sensor, Platform& ui);
// After a parameter control's callback: the user moved it, so a value it
// held for the sensor goes; on Enter a value not sent says so.
void NoteParameterEdit(SensorSession& sensor, Platform& ui, const CallbackArgs& args);
// Whether the control shows a field of the parameter set.
bool IsParameterControl(const std::string& control);
// What the help of a parameter control adds: Send takes it to the sensor,
// and whether it holds a value it cannot show or one not sent.
std::string ParameterHelpNote(const SensorSession& sensor, const std::string& control);
// The threshold the video graph draws comes from the slider's value, and
// the sensor does not have it.
bool ThresholdIsPreview(SensorSession& sensor, Platform& ui);

}  // namespace torix
