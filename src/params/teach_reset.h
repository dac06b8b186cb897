// Single commands to the sensor: teach the current position as setpoint,
// reset the extremes held at the analog output.
#pragma once

#include <cstdint>

namespace torix {

struct App;

// Command 6. On success the taught setpoint becomes the set's teachValue
// and shows in the teach numeric, its millimetre read-out and cursor 1 of
// the position bar. statusLine reports the outcome. 0 or -1.
int32_t TeachSetpoint(App& app);
// Command 11. statusLine reports the outcome. 0 or -1.
int32_t ResetOutputs(App& app);

}  // namespace torix
