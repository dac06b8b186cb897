// The broker password: from PASSWORD FILE, else from the environment
// variable TORIX_GATEWAY_PASSWORD; never from the command line (other users
// see it there) and never written to the log.
#pragma once

#include <optional>
#include <string>

#include "gateway/gateway_config.h"

namespace torix::gateway {

inline constexpr const char* kPasswordVariable = "TORIX_GATEWAY_PASSWORD";

struct PasswordResult {
  std::optional<std::string> password;  // none: log in without one
  std::optional<std::string> error;     // the file could not be read
};

// `environment` is the variable's value, or null when it is not set. The
// file's first line is the password (a final line break is no part of it).
PasswordResult BrokerPassword(const BrokerConfig& broker, const char* environment);

}  // namespace torix::gateway
