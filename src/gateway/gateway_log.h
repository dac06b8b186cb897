// One line per event on stderr. The priority goes first as "<N>", which
// journald takes as the line's syslog level and strips, so the journal
// shows errors as errors; on a terminal the lines stay readable.
#pragma once

#include <functional>
#include <string>

namespace torix::gateway {

enum class LogLevel { Error = 3, Warning = 4, Notice = 5, Info = 6 };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Writes "<N>text\n" to stderr in one write, line breaks inside the text
// folded to blanks so one event stays one line.
void LogToStderr(LogLevel level, const std::string& text);

}  // namespace torix::gateway
