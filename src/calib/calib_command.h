// Switching the sensor's calibration mode: start, stop, or save a slope.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

enum CalibCommandMode : uint16_t { kCalibStop = 0, kCalibStart = 1, kCalibSave = 2 };

// Command 12 with the mode as parameter word; the save carries the set's
// umSlope (4 bytes, little-endian). Any other mode is sent as a stop.
// The status reports the outcome.
LinkResult SendCalibCommand(SensorSession& sensor, uint16_t mode);

}  // namespace torix
