// Where the settings file lives. The path is built once at start-up from the
// program directory (the user's configuration folder for an installed
// program) and used by every later write, so a change of the working
// directory during the run never scatters settings files about.
#pragma once

#include <string>

namespace torix {

struct SettingsState {
  std::string path;       // settings folder + "LineView.ini"
  std::string recordDir;  // where the record file goes unless the user says otherwise
};

}  // namespace torix
