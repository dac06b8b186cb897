// What the data recorder keeps for the whole run.
#pragma once

#include <string>

namespace torix {

struct RecorderState {
  // Where the next recording goes; the program's directory + RECORD.DAT at start.
  std::string recordFilePath;
  // True while a recording runs inside the Start button's callback.
  bool running = false;
};

}  // namespace torix
