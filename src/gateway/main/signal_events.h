// SIGTERM, SIGINT and SIGHUP as events of Qt's loop: the handler only
// writes the signal's number into a pipe, the loop reads it and acts.
#pragma once

#include <functional>

namespace torix::gateway {

// Call once, with the loop's application in place.
void WatchSignals(std::function<void(int signal)> onSignal);

}  // namespace torix::gateway
