// The data recorder's core: measurement values into a record file, one line
// per sample, asked for at a fixed interval or sent by the sensor at each
// IN0 trigger. What it shows goes to the session's monitor observer.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system_port.h"
#include "records/recorder_state.h"

namespace torix {

struct SensorSession;

// Recorder texts the rest of the program and the tests refer to.
inline constexpr const char* kTextRecorderCompleted = "DATA-RECORDER COMPLETED!";
inline constexpr const char* kTextRecorderStopped = "DATA-RECORDER STOPPED!";
inline constexpr const char* kTextRecorderTimeout = "DATA-REC. ERROR - TIMEOUT!";
inline constexpr const char* kTextRecorderFileError = "DATA-REC. ERROR - FILE!";
inline constexpr const char* kTextStopTransferFirst = "Stop the data transfer before recording!";
inline constexpr const char* kTextSendModeFirst = "Send the output mode to the sensor before recording!";
inline constexpr uint32_t kRecorderBlue = 0x0066FF;
inline constexpr int kMaxRecordSamples = 32000;
// "Record file is a folder, device or pipe - choose another file!": a name
// the recorder never writes into or replaces.
inline constexpr const char* kTextRecordFileNotRegular =
    "Record file is a folder, device or pipe - choose another file!";

// Makes the eight header lines (the recorder's interval, 0 for the
// triggered mode 1, and sample count, the calibration record's slope,
// distance and field size); they go into the file with the first sample.
// False when the record file could not be written.
bool WriteRecordHeader(SensorSession& sensor, uint16_t mode, const SystemPort::DateTime& start);
// Writes the header with the first line (startFile: a new record file) or a
// later data line where the recording goes; false when it did not get there whole (the reason stays in
// the recorder's fileError).
bool PutRecordBytes(SensorSession& sensor, std::string_view bytes, bool startFile);
// The whole recording the recorder's mode, interval and sample count ask
// for, from the overwrite question to the final texts.
RecordingOutcome RunRecording(SensorSession& sensor);

}  // namespace torix
