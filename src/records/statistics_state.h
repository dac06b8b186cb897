// The running statistics of the measurement values since Run, and when
// their text was last shown.
#pragma once

#include <array>

#include "records/running_stats.h"

namespace torix {

// The text is rewritten at most this often.
inline constexpr double kStatisticsShowEveryS = 0.25;

struct StatisticsState {
  RunningStats values;      // measValue, pixels
  double lowerLimit = 0.0;  // the latest limits, pixels
  double upperLimit = 0.0;
  double shownAtS = 0.0;
  std::array<char, 160> line{};
};

}  // namespace torix
