// The samples of a stretch of time and their statistics: the viewer's
// statistics line follows the zoomed range of its time plot.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "records/running_stats.h"

namespace torix {

// Samples [first, last).
struct SampleRange {
  size_t first = 0;
  size_t last = 0;
  size_t size() const { return last - first; }
};

// The samples whose time lies in [from, to]; times ascend.
SampleRange SamplesBetween(const std::vector<double>& timeS, double from, double to);

RunningStats StatisticsOf(std::span<const double> values);

}  // namespace torix
