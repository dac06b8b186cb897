// Reading a 256-sample curve from the sensor: its video profile or the
// threshold curve it stores.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

enum VideoCurve : int { kVideoProfile = 0, kStoredThreshold = 1 };

// Command 9 with `which` as parameter word. 0 fills videoSamples, any other
// value storedThdCurve. Writes statusText but leaves showing it to the
// caller; a failure also ends a running transfer loop.
LinkResult ReadVideoCurve(SensorSession& sensor, int which);

}  // namespace torix
