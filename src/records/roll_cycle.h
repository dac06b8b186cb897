// One measurement cycle as the roll graph takes it.
#pragma once

#include <array>

#include "records/roll_constants.h"

namespace torix {

// One cycle's contribution: the group in trace order, the value axis, and
// the tolerance read-outs in millimetres.
struct RollCycle {
  std::array<double, kRollTraces> group{};  // high, low, setpoint, value, min trace, max trace
  std::array<double, kRollTraces> pixels{};  // the group in pixels, whatever the unit
  double axisMin = 0.0;
  double axisMax = 0.0;
  int decimals = 0;
  bool mm = false;
  double upperTolMm = 0.0;
  double lowerTolMm = 0.0;
};

}  // namespace torix
