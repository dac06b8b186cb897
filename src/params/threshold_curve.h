// Reading a 256-sample curve from the sensor: its video profile or the
// threshold curve it stores.
#pragma once

#include <cstdint>

namespace torix {

struct App;

enum VideoCurve : int { kVideoProfile = 0, kStoredThreshold = 1 };

// Command 9 with `which` as parameter word. 0 fills videoSamples, any other
// value storedThdCurve. Writes statusText but leaves showing it to the
// caller; a failure also ends a running transfer loop. 1 or -1.
int32_t ReadVideoCurve(App& app, int which);

}  // namespace torix
