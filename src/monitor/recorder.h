// The data recorder: measurement values into a record file, one line per
// sample, asked for at a fixed interval or sent by the sensor at each IN0
// trigger.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/callback_registry.h"
#include "platform/platform.h"

namespace torix {

struct App;

// Recorder texts the rest of the program and the tests refer to.
inline constexpr const char* kTextRecorderCompleted = "DATA-RECORDER COMPLETED!";
inline constexpr const char* kTextRecorderStopped = "DATA-RECORDER STOPPED!";
inline constexpr const char* kTextRecorderTimeout = "DATA-REC. ERROR - TIMEOUT!";
inline constexpr const char* kTextRecorderFileError = "DATA-REC. ERROR - FILE!";
inline constexpr const char* kTextStopTransferFirst = "Stop the data transfer before recording!";
inline constexpr const char* kTextSendModeFirst = "Send the output mode to the sensor before recording!";
inline constexpr uint32_t kRecorderBlue = 0x0066FF;
inline constexpr int kMaxRecordSamples = 32000;
// Interval a service engineer enters to reach the XFLASH write.
inline constexpr double kServiceInterval = 5173.0;

// Start-up: the default record file in the program's directory, today's date.
void ShowRecorderDefaults(App& app);
// Creates the record file anew with its eight header lines: the interval
// from NUMinctime (0 for the triggered mode 1), the count from NUMsample, the
// calibration record's slope, distance and field size. False when the file
// cannot be written.
bool WriteRecordHeader(App& app, uint16_t mode, const Platform::DateTime& start);
// Writes the header (startFile: a new record file) or a data line where the
// recording goes; false when it did not get there whole (the reason stays in
// the recorder's fileError).
bool PutRecordBytes(App& app, std::string_view bytes, bool startFile);
// "Record file is a folder, device or pipe - choose another file!": a name
// the recorder never writes into or replaces.
inline constexpr const char* kTextRecordFileNotRegular =
    "Record file is a folder, device or pipe - choose another file!";
// A duration in whole seconds as days, hours, minutes and seconds.
void ShowElapsedTime(App& app, int32_t seconds);
// The file dialog with its overwrite question.
void ChooseRecordFile(App& app);
// The recorder's Stop button.
void StopRecording(App& app);
// How a recording ended; NotStarted: refused or declined before the file
// was touched.
enum class RecordingOutcome { NotStarted, Completed, Stopped, LinkFailed, FileFailed };
// The whole recording, from the overwrite question to the final texts.
RecordingOutcome RunRecording(App& app);

// CC_PICBTNrecfile, CC_CBTNStartRecord, CC_PICBTNStopRecord, CC_NUMsample,
// CC_NUMinctime. The output mode's drop-down belongs to the parameter
// controls, which dim the recorder controls it leaves unusable.
void RegisterRecorderCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
