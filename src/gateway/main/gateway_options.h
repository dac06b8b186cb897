// torix-gateway's command line: the configuration file, and the options
// every program of the project answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torix::gateway {

struct GatewayOptions {
  std::string configPath;     // --config FILE
  std::string logCategories;  // --log-categories LIST, checked
  bool help = false;
  bool version = false;
};

// Fills *options, or gives the reason the command line is wrong.
std::optional<std::string> ParseGatewayOptions(const std::vector<std::string>& args,
                                               GatewayOptions* options);
std::string GatewayUsageText();

}  // namespace torix::gateway
