/*
 * Finds the samples of a time interval by binary search and, independently of that, folds a series
 * of values into running statistics.
 */
#include "recording/range_statistics.h"

#include <algorithm>

namespace torix {

SampleRange SamplesBetween(const std::vector<double>& timeS, double from, double to) {
  // Negated so that a NaN bound, like a reversed interval, gives the empty range.
  if (!(to >= from)) return {};
  const auto first = std::lower_bound(timeS.begin(), timeS.end(), from);
  const auto last = std::upper_bound(first, timeS.end(), to);
  return {static_cast<size_t>(first - timeS.begin()), static_cast<size_t>(last - timeS.begin())};
}

RunningStats StatisticsOf(std::span<const double> values) {
  RunningStats stats;
  for (const double v : values) AddValue(stats, v);
  return stats;
}

}  // namespace torix
