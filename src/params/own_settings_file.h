// The program's own settings file is never used as a parameter, record or
// hardware info file: a parameter file saved over it would lose the stored
// connection, and closing the window would then write the settings over the
// saved parameters, so neither survives.
#pragma once

#include <string>

namespace torix {

struct SensorSession;

// True when path names one of the session's settings files (links
// followed, also before the file exists).
bool IsOwnSettingsFile(const SensorSession& sensor, const std::string& path);

// "LineView.ini is the program's settings file - choose another file!"
std::string OwnSettingsFileText(const std::string& path);

}  // namespace torix
