// The platform of torix-cli: the Qt adapter's core part (the real serial
// port, TCP client and event loop), the windowless view in place of the
// window, and pop-ups answered from the command line instead of by a user
// at the screen. Construct it after the QCoreApplication.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/qt/qt_system.h"
#include "platform/windowless/windowless_view.h"

class QSocketNotifier;

namespace torix {

class CliPlatform final : public Platform, public QtSystem, public WindowlessView {
 public:
  // Catches Ctrl+C (and SIGTERM); the first one calls the interrupt handler
  // from the event loop, a second one ends the process at once.
  CliPlatform();
  ~CliPlatform() override;

  void SetInterruptHandler(std::function<void()> handler) { onInterrupt_ = std::move(handler); }
  // The file the next file dialog chooses; empty: nothing is chosen.
  void SetFileAnswer(const std::string& path) { fileAnswer_ = path; }
  // The answer to every yes/no question until changed; no at the start.
  void SetConfirmAnswer(bool yes) { confirmAnswer_ = yes; }

  void MessagePopup(const std::string& title, const std::string& message) override;
  int ConfirmPopup(const std::string& title, const std::string& message) override;
  int FileSelectPopup(const FileSelectOptions& options, std::string* path) override;

 private:
  std::unique_ptr<QSocketNotifier> interruptNotifier_;
  std::function<void()> onInterrupt_;
  std::string fileAnswer_;
  bool confirmAnswer_ = false;
};

}  // namespace torix
