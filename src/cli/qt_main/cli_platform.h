// The system side of torix-cli: the Qt adapter's core part (the real serial
// port, TCP client and event loop) and Ctrl+C. There is no view: the sensor
// session reports to the command line's answers (cli/cli_session.h).
// Construct it after the QCoreApplication.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/qt_system.h"

class QSocketNotifier;

namespace torix {

class CliSystem final : public QtSystem {
 public:
  // Catches Ctrl+C (and SIGTERM); the first one calls the interrupt handler
  // from the event loop, a second one ends the process at once.
  CliSystem();
  ~CliSystem() override;

  void SetInterruptHandler(std::function<void()> handler) { onInterrupt_ = std::move(handler); }

 private:
  std::unique_ptr<QSocketNotifier> interruptNotifier_;
  std::function<void()> onInterrupt_;
};

}  // namespace torix
