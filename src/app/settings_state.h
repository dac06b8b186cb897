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
  // A settings file that was there but could not be read (too large,
  // unreadable, no regular file): it holds what the user stored, so it is
  // never written over; the run's settings go beside it instead.
  std::string unreadablePath;
};

}  // namespace torix
