// The window's command line: the demo sensor, the logs and places it writes
// to, and the automation that takes the documentation's pictures.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torix {

struct WindowOptions {
  bool demo = false;
  std::string screenshot;   // --screenshot FILE
  int screenshotTab = -1;   // --tab N
  std::string press;        // --press BUTTON
  std::string explore;      // --explore GRAPH
  int wheelNotches = 2;     // --wheel N
  int loopWaitMs = 1500;    // --wait S
  std::string saveGraph;    // --save-graph FILE
  std::string rightClick;   // --right-click CTRL
  std::optional<std::string> linkLogFile;  // --log-link FILE (an empty name is refused)
  std::string writeLogFile;   // --write-log FILE
  std::string referencesDir;  // --references DIR
  std::string logCategories;  // --log-categories LIST, checked
  bool traceStartup = false;
  bool help = false;
  bool version = false;
};

// Fills *options, or gives the reason the command line is wrong (the window
// answers it with the usage text and exit code 2).
std::optional<std::string> ParseWindowOptions(const std::vector<std::string>& args,
                                              WindowOptions* options);
std::string WindowUsageText();

}  // namespace torix
