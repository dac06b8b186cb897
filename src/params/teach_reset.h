// Single commands to the sensor: teach the current position as setpoint,
// reset the extremes held at the analog output.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

// Command 6. On success the taught setpoint becomes the set's teachValue
// and the parameter observer is told. The status reports the outcome; a
// reply without the setpoint fails with ShortReply.
LinkResult TeachSetpoint(SensorSession& sensor);
// Command 11. The status reports the outcome.
LinkResult ResetOutputs(SensorSession& sensor);

}  // namespace torix
