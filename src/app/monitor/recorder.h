// The data recorder on the window: its settings, file choice, buttons and
// the read-outs of a running recording.
#pragma once

#include <cstdint>

#include "app/callback_registry.h"
#include "monitor/recording.h"
#include "platform/platform.h"

namespace torix {

struct App;
struct SensorSession;

// Interval a service engineer enters to reach the XFLASH write.
inline constexpr double kServiceInterval = 5173.0;

// Start-up: the default record file in the program's directory, today's date.
void ShowRecorderDefaults(App& app);
// A duration in whole seconds as days, hours, minutes and seconds.
void ShowElapsedTime(Platform& ui, int32_t seconds);
// The file dialog with its overwrite question.
void ChooseRecordFile(App& app);
// The recorder's Stop button.
void StopRecording(SensorSession& sensor, Platform& ui);
// Start: the mode, interval and sample count from DROPrs232mode, NUMinctime
// and NUMsample into the recorder's records, then the whole recording.
RecordingOutcome RunRecordingAsShown(SensorSession& sensor, Platform& ui);

// What a recording shows on the recorder page: refused with a reason, its
// start, and how it ended.
void ShowRecordingRefused(Platform& ui, const char* text);
void ShowRecordingStart(Platform& ui, const Platform::DateTime& start);
void ShowRecordingEnd(Platform& ui, RecordingOutcome outcome);

// CC_PICBTNrecfile, CC_CBTNStartRecord, CC_PICBTNStopRecord, CC_NUMsample,
// CC_NUMinctime. The output mode's drop-down belongs to the parameter
// controls, which dim the recorder controls it leaves unusable.
void RegisterRecorderCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
