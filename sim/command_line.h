// Options of the torix-sim program.
#pragma once

#include <string>
#include <vector>

#include "sim/model/sensor_config.h"
#include "sim/server/sim_server.h"

namespace torix::sim {

struct CommandLine {
  SensorConfig config;
  SimServerOptions options;
  bool help = false;
  bool version = false;
  std::string logCategories;  // --log-categories, checked
  std::string error;  // non-empty: the arguments were not understood
};

// args without the program name. The default port is 5000.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace torix::sim
