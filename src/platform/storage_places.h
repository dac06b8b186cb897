// Where the program keeps what it writes. A program run from its build or a
// copied folder keeps everything beside itself; an installed program cannot
// write there and uses the user's folders instead.
#pragma once

#include <string>

#include "platform/system_port.h"

namespace torix {

struct StoragePlaces {
  std::string settingsDir;  // folder of LineView.ini
  std::string recordDir;    // default folder of the record file
};

StoragePlaces ChooseStoragePlaces(SystemPort& system);

}  // namespace torix
