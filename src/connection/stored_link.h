// Opening the link the session describes and identifying its sensor, as a
// program does when it starts.
#pragma once

namespace torix {

struct SensorSession;

// Opens the stored link and identifies the sensor; true when identified.
// statusText says why not. `closing` is looked at once the link is open: a
// run that is ending meanwhile wants no identification, and its abort must
// stand so that every wait ends at once.
bool OpenStoredLink(SensorSession& sensor, const bool& closing);

}  // namespace torix
