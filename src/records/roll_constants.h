// The roll graph's sizes: 100 cycles of 6 values (high limit, low limit,
// setpoint, value, minimum trace, maximum trace), 101 points a screen.
#pragma once

#include <cstddef>

namespace torix {

inline constexpr size_t kRollTraces = 6;
inline constexpr size_t kRollCycles = 100;
inline constexpr size_t kRollHistorySize = kRollTraces * kRollCycles;
inline constexpr int kRollPointsPerScreen = 101;

}  // namespace torix
