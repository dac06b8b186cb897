// What the monitoring keeps between cycles: the roll history, the group of
// analog-output read-outs, and the buffers the loops draw from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torix {

// 100 cycles of 6 values: high limit, low limit, setpoint, value, minimum
// trace, maximum trace; oldest cycle first.
inline constexpr size_t kRollTraces = 6;
inline constexpr size_t kRollCycles = 100;
inline constexpr size_t kRollHistorySize = kRollTraces * kRollCycles;
inline constexpr int kRollPointsPerScreen = 101;

struct MonitorState {
  int32_t maxMinShown = 0;  // 1 while the analog-output read-outs are shown
  // The read-outs still show the frame before the sensor was lost.
  bool readoutsStale = false;
  // What the video loop's failed measurement exchange said about the sensor.
  std::string linkLossText;
  std::array<double, kRollHistorySize> rollHistory{};
  // The history as the strip chart takes it, kept so a cycle allocates nothing.
  std::vector<double> rollPlot = std::vector<double>(kRollHistorySize);
};

}  // namespace torix
