// Statistics of a series taken one value at a time, without keeping the
// values: a measurement loop may run for days at hundreds of cycles a second.
// Mean and spread use Welford's update, which stays exact where the naive
// sum of squares cancels (a value of 1000 pixels that varies by 0.01).
#pragma once

#include <cstddef>
#include <cstdint>

namespace torix {

struct RunningStats {
  uint64_t count = 0;
  double mean = 0.0;
  double sumSquaredDeviations = 0.0;  // of the values from the running mean
  double min = 0.0;
  double max = 0.0;
};

void AddValue(RunningStats& stats, double value);
// The sample standard deviation (n - 1); 0 until there are two values.
double StandardDeviation(const RunningStats& stats);

// Process capability against the tolerance limits: Cp = (upper - lower) / 6σ,
// Cpk = min(upper - mean, mean - lower) / 3σ. There is none without spread
// (fewer than two values, a constant series) or with limits that do not
// enclose a band.
struct Capability {
  bool valid = false;
  double cp = 0.0;
  double cpk = 0.0;
};
Capability CapabilityOf(const RunningStats& stats, double lowerLimit, double upperLimit);

// One line: N, mean, σ, minimum, maximum, Cp and Cpk. Values are multiplied
// by `scale` (pixels to millimetres) and shown with `decimals` places; mean
// and σ get two more. `twoLines` breaks it before the minimum, for a place
// narrower than the line. Writes into `out` (no allocation) and returns it.
const char* FormatStatistics(char* out, size_t size, const RunningStats& stats,
                             const Capability& capability, double scale, int decimals,
                             bool twoLines = false);

}  // namespace torix
