// Single commands to the sensor: teach the current position as setpoint,
// reset the extremes held at the analog output.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct App;

// Command 6. On success the taught setpoint becomes the set's teachValue
// and shows in the teach numeric, its millimetre read-out and cursor 1 of
// the position bar. statusLine reports the outcome; a reply without the
// setpoint fails with ShortReply.
LinkResult TeachSetpoint(App& app);
// Command 11. statusLine reports the outcome.
LinkResult ResetOutputs(App& app);

}  // namespace torix
