/*
 * Picks the password's source: a configured file wins over the environment, and a failed read is
 * an error with no fallback to the variable.
 */
#include "gateway/broker_password.h"

#include "platform/file_access.h"

namespace torix::gateway {

PasswordResult BrokerPassword(const BrokerConfig& broker, const char* environment) {
  if (broker.passwordFile.empty()) {
    // An unset variable means no password, a set but empty one an empty password.
    if (environment == nullptr) return {};
    return {std::string(environment), std::nullopt};
  }
  Result<std::string, FileError> read = ReadSmallFile(broker.passwordFile, 4096);
  if (!read) {
    return {std::nullopt, "PASSWORD FILE " + broker.passwordFile +
                              " cannot be read (a regular file of at most 4096 bytes)"};
  }
  std::string& text = read.value();
  // Cutting at the first CR or LF handles both line endings.
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return {text, std::nullopt};
}

}  // namespace torix::gateway
