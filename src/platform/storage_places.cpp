#include "platform/storage_places.h"

#include <filesystem>

namespace torix {

StoragePlaces ChooseStoragePlaces(SystemPort& system) {
  const std::string programDir = system.ProgramDir();
  if (system.IsDirWritable(programDir)) return {programDir, programDir};
  StoragePlaces places;
  places.settingsDir = system.UserConfigDir();
  places.recordDir = system.UserDocumentsDir();
  // Without a home there is nowhere better than the program's folder: its
  // writes fail and say so, as they would have anyway.
  if (places.settingsDir.empty()) places.settingsDir = programDir;
  if (places.recordDir.empty()) places.recordDir = places.settingsDir;
  // The configuration folder may not exist before the first run.
  std::error_code ignored;
  std::filesystem::create_directories(places.settingsDir, ignored);
  return places;
}

}  // namespace torix
