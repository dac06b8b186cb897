#include "gateway/gateway_log.h"

#include <unistd.h>

namespace torix::gateway {

void LogToStderr(LogLevel level, const std::string& text) {
  std::string line = "<" + std::to_string(static_cast<int>(level)) + ">";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  // One write per line, so lines of concurrent writers never interleave.
  [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
}

}  // namespace torix::gateway
