// The link's frames in the Qt logging category "torix.link" (debug level,
// off unless QT_LOGGING_RULES="torix.link.debug=true"), and in a file when
// one is given: one line per frame with its time and direction.
#pragma once

#include <QLoggingCategory>

#include <string>

#include "platform/frame_log.h"

Q_DECLARE_LOGGING_CATEGORY(lcTorixLink)

namespace torix {

class LinkLog final : public FrameLog {
 public:
  // An empty file name: the category only.
  explicit LinkLog(std::string file = {}) : file_(std::move(file)) {}

  void Frame(FrameDirection direction, const uint8_t* bytes, size_t count) override;

  // The line a frame gets in the file, without its time stamp:
  // "sent 55 05 00 00 00 00 AA 3C".
  static std::string Describe(FrameDirection direction, const uint8_t* bytes, size_t count);

 private:
  std::string file_;
  bool fileFailed_ = false;
};

// Checks that the log file may be written (appended to, or made); an empty
// text when it may, otherwise why not.
std::string LinkLogFileProblem(const std::string& file);

}  // namespace torix
