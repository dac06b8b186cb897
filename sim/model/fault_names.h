// Command-line and log names of the injectable faults.
#pragma once

#include <optional>
#include <string>

#include "sim/model/sensor_config.h"

namespace torix::sim {

// "none", "no-reply", "bad-header-crc", ... ("error-reply-2", "garbage-before").
const char* FaultName(Fault fault);
std::optional<Fault> ParseFault(const std::string& name);
// All names, comma separated, for usage texts.
std::string FaultNameList();

}  // namespace torix::sim
