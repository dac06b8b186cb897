// What the data recorder keeps for the whole run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torix {

struct RecorderState {
  // Where the next recording goes; the program's directory + RECORD.DAT at start.
  std::string recordFilePath;
  // True while a recording runs inside the Start button's callback.
  bool running = false;
  // Where the recording goes instead of recordFilePath (the command line's
  // standard output): takes the header, then each data line, and returns 0 or
  // the error, as the file writers do. Empty: the record file.
  std::function<int(std::string_view bytes)> output;
  // Why the last recording's file could not be written; 0 when it could.
  int fileError = 0;
};

}  // namespace torix
