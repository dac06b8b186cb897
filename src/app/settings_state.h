// Where the settings file lives. The path is built once at start-up from the
// program directory and used by every later write, so a change of the
// working directory during the run never scatters settings files about.
#pragma once

#include <string>

namespace torix {

struct SettingsState {
  std::string path;  // program directory + "LineView.ini"
};

}  // namespace torix
