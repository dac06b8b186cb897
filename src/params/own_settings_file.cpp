/*
 * Checks a chosen path against the session's settings files and words the refusal, leaving it to
 * the caller to show it.
 */
#include "params/own_settings_file.h"

#include <filesystem>

#include "platform/file_access.h"
#include "session/sensor_session.h"

namespace torix {

bool IsOwnSettingsFile(const SensorSession& sensor, const std::string& path) {
  for (const std::string& settings : sensor.settingsFiles) {
    // An empty entry names no file and is never compared.
    if (!settings.empty() && SameFile(path, settings)) return true;
  }
  return false;
}

std::string OwnSettingsFileText(const std::string& path) {
  return std::filesystem::path(path).filename().string() +
         " is the program's settings file - choose another file!";
}

}  // namespace torix
