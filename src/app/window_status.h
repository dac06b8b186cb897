// The session's messages on the window: the status line and its pop-ups.
#pragma once

#include <string>

#include "platform/view_port.h"
#include "session/session_observer.h"

namespace torix {

class WindowStatus final : public StatusObserver {
 public:
  explicit WindowStatus(ViewPort& view) : view_(view) {}

  void StatusChanged(const std::string& text) override { view_.SetCtrlText("statusLine", text); }
  bool Confirm(const std::string& title, const std::string& question) override {
    return view_.ConfirmPopup(title, question) != 0;
  }
  void Message(const std::string& title, const std::string& text) override {
    view_.MessagePopup(title, text);
  }

 private:
  ViewPort& view_;
};

}  // namespace torix
