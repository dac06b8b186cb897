#include "app/storage_places.h"

namespace torix {

StoragePlaces ChooseStoragePlaces(Platform& ui) {
  const std::string programDir = ui.ProgramDir();
  if (ui.IsDirWritable(programDir)) return {programDir, programDir};
  StoragePlaces places;
  places.settingsDir = ui.UserConfigDir();
  places.recordDir = ui.UserDocumentsDir();
  // Without a home there is nowhere better than the program's folder: its
  // writes fail and say so, as they would have anyway.
  if (places.settingsDir.empty()) places.settingsDir = programDir;
  if (places.recordDir.empty()) places.recordDir = places.settingsDir;
  return places;
}

}  // namespace torix
