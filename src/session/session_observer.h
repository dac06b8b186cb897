// What a sensor session tells whoever shows it: the window, torix-cli, the
// gateway. Each face implements what it shows; a face that shows nothing of
// a kind leaves it to the do-nothing defaults. The session calls these at the
// moments the window used to write its controls, so the order of what a user
// sees stays the session's order.
#pragma once

#include <string>

namespace torix {

// The messages every operation gives: the status line and the pop-ups that
// ask before something is overwritten.
class StatusObserver {
 public:
  virtual ~StatusObserver() = default;
  // The text for the status line: mostly the operation's message, kept in
  // the session's statusText; sometimes a passing one (a step under way)
  // that statusText does not keep.
  virtual void StatusChanged(const std::string& text) { (void)text; }
  // A yes/no question; a face that cannot ask answers no, so nothing is
  // overwritten on a guess.
  virtual bool Confirm(const std::string& title, const std::string& question) {
    (void)title;
    (void)question;
    return false;
  }
  // A message the user must see before going on.
  virtual void Message(const std::string& title, const std::string& text) {
    (void)title;
    (void)text;
  }
};

}  // namespace torix
