// The link's frames in the Qt logging category "torix.link" (debug level,
// off unless QT_LOGGING_RULES="torix.link.debug=true"), and in a file when
// one is given: one line per frame with its time and direction.
#pragma once

#include <QLoggingCategory>

#include <functional>
#include <string>

#include "platform/frame_log.h"

Q_DECLARE_LOGGING_CATEGORY(lcTorixLink)

namespace torix {

class LinkLog final : public FrameLog {
 public:
  // Says once that the file failed, in the program's own voice on stderr.
  using Warn = std::function<void(const std::string& text)>;
  // An empty file name: the category only.
  explicit LinkLog(std::string file = {}, Warn warn = {})
      : file_(std::move(file)), warn_(std::move(warn)) {}

  void Frame(FrameDirection direction, const uint8_t* bytes, size_t count) override;

  // The line a frame gets in the file, without its time stamp:
  // "sent 55 05 00 00 00 00 AA 3C".
  static std::string Describe(FrameDirection direction, const uint8_t* bytes, size_t count);

 private:
  std::string file_;
  Warn warn_;
  bool fileFailed_ = false;
};

// Opens the log file for appending (making it when it is missing), so a
// file nobody may write, a read-only file system or a folder is refused
// before the program starts; an empty text when it opened, otherwise why
// not.
std::string LinkLogFileProblem(const std::string& file);

}  // namespace torix
