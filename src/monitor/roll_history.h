// The roll history: each measurement cycle as the roll graph's group of six
// traces (limits, setpoint, value, analog-output extremes), over the whole
// line or zoomed to a window around the setpoint, kept for the last 100
// cycles.
#pragma once

#include <array>

#include "protocol/measurement_frame.h"
#include "protocol/parameter_set.h"
#include "records/roll_cycle.h"

namespace torix {

struct RollScale {
  int pixelCount = 1024;
  double mmPerPixel = 0.125;
  double fieldSizeMm = 128.0;
  int mmDecimals = 1;
};

RollCycle ComputeRollCycle(const MeasurementFrame& frame, const ParameterSet& set,
                           const RollScale& scale, bool mm, bool zoom);

// Drops the oldest group and appends the newest.
void PushRollGroup(std::array<double, kRollHistorySize>& history,
                   const std::array<double, kRollTraces>& group);

}  // namespace torix
