// torix-cli's sensor session: the program's own session, with the answers
// the command line gives ahead in place of a user at the screen.
#pragma once

#include <functional>
#include <string>

#include "session/sensor_session.h"

namespace torix::cli {

// The questions and messages of the session, answered from the command line.
class CliAnswers final : public StatusObserver, public CalibObserver {
 public:
  // Where a message goes; standard error unless set.
  std::function<void(const std::string& title, const std::string& text)> onMessage;
  // The file the next file choice takes; empty: none is chosen.
  std::string fileAnswer;
  // The answer to every yes/no question; no unless the command says.
  bool confirmAnswer = false;

  void Message(const std::string& title, const std::string& text) override;
  bool Confirm(const std::string&, const std::string&) override { return confirmAnswer; }
  bool ChooseHwInfoFile(std::string* path) override;
};

struct CliSession : SensorSession {
  explicit CliSession(SystemPort& systemPort) : SensorSession(systemPort) {
    observers.status = &answers;
    observers.calib = &answers;
  }

  CliAnswers answers;
  // Ctrl+C came: no identification starts after it.
  bool closing = false;
};

}  // namespace torix::cli
