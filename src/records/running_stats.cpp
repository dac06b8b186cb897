/*
 * Folds each measurement into a fixed-size summary and derives spread, capability and a display
 * line from it on demand. AddValue is the one writer here; the others only read, so they may run
 * between two values. Limits must be in the unit of the values: FormatStatistics scales the mean,
 * spread and extremes, but prints the ratios Cp and Cpk as they are.
 */
#include "records/running_stats.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace torix {

void AddValue(RunningStats& stats, double value) {
  ++stats.count;
  // The first value seeds both extremes; starting from the zeros, a series 5, 6 would report a
  // minimum of 0.
  if (stats.count == 1) {
    stats.min = stats.max = stats.mean = value;
    stats.sumSquaredDeviations = 0.0;
    return;
  }
  // Taken before the mean moves, because the sum needs the distance to both the old and the new
  // mean. For 2 then 4: delta 2, mean 3, sum 2 * 1 = 2, sigma 1.414.
  const double delta = value - stats.mean;
  stats.mean += delta / static_cast<double>(stats.count);
  stats.sumSquaredDeviations += delta * (value - stats.mean);
  stats.min = std::min(stats.min, value);
  stats.max = std::max(stats.max, value);
}

double StandardDeviation(const RunningStats& stats) {
  if (stats.count < 2) return 0.0;
  return std::sqrt(stats.sumSquaredDeviations / static_cast<double>(stats.count - 1));
}

Capability CapabilityOf(const RunningStats& stats, double lowerLimit, double upperLimit) {
  const double sigma = StandardDeviation(stats);
  // Rounding leaves a constant series a spread of a few ulps, not exactly 0.
  const double resolution = 1e-12 * std::max(1.0, std::fabs(stats.mean));
  if (stats.count < 2 || sigma <= resolution || !(upperLimit > lowerLimit)) return {};
  Capability c;
  c.valid = true;
  c.cp = (upperLimit - lowerLimit) / (6.0 * sigma);
  // Negative once the mean lies outside the limits: limits 0 and 10, mean 12, sigma 1 give -0.67.
  c.cpk = std::min(upperLimit - stats.mean, stats.mean - lowerLimit) / (3.0 * sigma);
  return c;
}

namespace {

// A value that rounds to zero prints without a sign: "-0.00" would read as a
// value on the wrong side of a limit.
double WithoutNegativeZero(double value, int decimals) {
  // Half a unit of the last place: with 2 decimals, -0.004 becomes 0 while -0.006 still prints as
  // -0.01.
  const double step = std::pow(10.0, -decimals) / 2.0;
  return std::fabs(value) < step ? 0.0 : value;
}

}  // namespace

const char* FormatStatistics(char* out, size_t size, const RunningStats& stats,
                             const Capability& capability, double scale, int decimals,
                             bool twoLines) {
  if (size == 0) return out;
  decimals = std::clamp(decimals, 0, 6);
  if (stats.count == 0) {
    std::snprintf(out, size, "N 0");
    return out;
  }
  char cp[48] = "Cp - Cpk -";
  if (capability.valid) {
    std::snprintf(cp, sizeof cp, "Cp %.2f Cpk %.2f", WithoutNegativeZero(capability.cp, 2),
                  WithoutNegativeZero(capability.cpk, 2));
  }
  const int fine = decimals + 2;
  std::snprintf(out, size, "N %" PRIu64 " mean %.*f \u03c3 %.*f%smin %.*f max %.*f %s",
                stats.count, fine, WithoutNegativeZero(stats.mean * scale, fine), fine,
                StandardDeviation(stats) * scale, twoLines ? "\n" : " ", decimals, WithoutNegativeZero(stats.min * scale, decimals),
                decimals, WithoutNegativeZero(stats.max * scale, decimals), cp);
  return out;
}

}  // namespace torix
