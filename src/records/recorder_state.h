// What the data recorder keeps for the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace torix {

// How a recording ended; NotStarted: refused or declined before the file
// was touched.
enum class RecordingOutcome { NotStarted, Completed, Stopped, LinkFailed, FileFailed };

struct RecorderState {
  // Where the next recording goes; the program's directory + RECORD.DAT at start.
  std::string recordFilePath;
  // True while a recording runs inside the Start button's callback.
  bool running = false;
  // Where the recording goes instead of recordFilePath (the command line's
  // standard output): takes the header, then each data line, and says how
  // it went, as the file writers do. Empty: the record file.
  std::function<FileResult(std::string_view bytes)> output;
  // What the next recording is asked for, taken when Start is pressed: the
  // output mode the sensor must be in (0 asks at an interval, 1 waits for the
  // sensor's own frames at each trigger), the interval and the samples.
  uint16_t mode = 0;
  double intervalS = 0.1;
  int sampleCount = 1;
  // The header of the recording under way until its first sample goes out
  // with it: the file it replaces stays until there is a sample to keep.
  std::string pendingHeader;
  // The samples of the last recording that reached the file.
  int samplesWritten = 0;
  // Why the last recording's file could not be written, if it could not.
  FileResult fileError;
};

}  // namespace torix
