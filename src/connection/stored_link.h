// Opening the link the session describes and identifying its sensor, as a
// program does when it starts.
#pragma once

#include "connection/identification.h"

namespace torix {

struct SensorSession;

// Opens the stored link and identifies the sensor. A link that did not open
// is LinkNotOpened; either way the result's text is statusText's. `closing`
// is looked at once the link is open: a run that is ending meanwhile wants no
// identification (NotAsked), and its abort must stand so that every wait
// ends at once.
Identification OpenStoredLink(SensorSession& sensor, const bool& closing);

}  // namespace torix
