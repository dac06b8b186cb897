// One-pass statistics and capability of the measurement values.
#include "records/running_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace torix {
namespace {

// Feeds the values in order, one AddValue call each, so the tests exercise the incremental update.
// An empty vector returns the default-constructed stats.
RunningStats Of(const std::vector<double>& values) {
  RunningStats stats;
  for (double v : values) AddValue(stats, v);
  return stats;
}

TEST(RunningStats, KnownDataSets) {
  const struct {
    const char* name;
    std::vector<double> values;
    double mean, sigma, min, max;
  } cases[] = {
      {"empty", {}, 0.0, 0.0, 0.0, 0.0},
      {"one value", {512}, 512, 0.0, 512, 512},
      {"two values", {500, 502}, 501, std::sqrt(2.0), 500, 502},
      // The textbook set: population σ 2, sample σ sqrt(32/7).
      {"textbook", {2, 4, 4, 4, 5, 5, 7, 9}, 5, std::sqrt(32.0 / 7.0), 2, 9},
      {"constant", {700, 700, 700, 700}, 700, 0.0, 700, 700},
      {"negative", {-3, -1, -2}, -2, 1.0, -3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunningStats s = Of(c.values);
    EXPECT_EQ(s.count, c.values.size());
    EXPECT_DOUBLE_EQ(s.mean, c.mean);
    // The divisor is n - 1: for 500 and 502 the squared deviations add up to 2, and 2 / 1 gives
    // sqrt(2). With fewer than two values the result must be 0, not a division by zero.
    EXPECT_NEAR(StandardDeviation(s), c.sigma, 1e-12);
    EXPECT_EQ(s.min, c.min);
    // The negative row needs the first value to seed the extremes; a maximum starting at 0 would
    // never come down to -1.
    EXPECT_EQ(s.max, c.max);
  }
}

TEST(RunningStats, LargeOffsetWithTinySpreadStaysExact) {
  // A naive sum of squares loses every digit of this spread.
  RunningStats s;
  // Near 1e18, the square of 1e9, neighbouring doubles lie 128 apart, while the squared deviation
  // is only 0.0001.
  for (int i = 0; i < 100000; ++i) AddValue(s, 1e9 + (i % 2 == 0 ? 0.01 : -0.01));
  EXPECT_NEAR(s.mean, 1e9, 1e-6);
  EXPECT_NEAR(StandardDeviation(s), 0.01, 1e-6);
}

TEST(RunningStats, Capability) {
  const struct {
    const char* name;
    std::vector<double> values;
    double lower, upper;
    bool valid;
    // Compared only in rows where valid is true.
    double cp, cpk;
  } cases[] = {
      // mean 501, σ sqrt(2): Cp = 20 / 6σ, Cpk = min(9, 11) / 3σ
      {"centred band", {500, 502}, 490, 510, true, 20 / (6 * std::sqrt(2.0)), 9 / (3 * std::sqrt(2.0))},
      {"mean on the upper limit", {500, 502}, 490, 501, true, 11 / (6 * std::sqrt(2.0)), 0.0},
      {"mean outside the band", {500, 502}, 490, 495, true, 5 / (6 * std::sqrt(2.0)),
       -6 / (3 * std::sqrt(2.0))},
      {"limits equal to the mean", {500, 502}, 501, 501, false, 0, 0},
      {"limits swapped", {500, 502}, 510, 490, false, 0, 0},
      {"constant series", {700, 700, 700}, 690, 710, false, 0, 0},
      {"constant series off the grid", {0.1, 0.1, 0.1, 0.1, 0.1}, 0, 1, false, 0, 0},
      {"one value", {700}, 690, 710, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cpk takes the nearer limit and is not clamped: with mean 501 and upper limit 495 the
    // distance is -6, so the index turns negative. Five times 0.1 must still count as no spread,
    // although 0.1 has no exact binary form.
    const Capability cap = CapabilityOf(Of(c.values), c.lower, c.upper);
    EXPECT_EQ(cap.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_NEAR(cap.cp, c.cp, 1e-12);
    EXPECT_NEAR(cap.cpk, c.cpk, 1e-12);
  }
}

TEST(RunningStats, FormatsInPixelsAndMillimetres) {
  char line[160];
  const RunningStats s = Of({500, 502});
  const Capability cap = CapabilityOf(s, 490, 510);
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, s, cap, 1.0, 0)),
            "N 2 mean 501.00 \u03c3 1.41 min 500 max 502 Cp 2.36 Cpk 2.12");
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, s, cap, 0.125, 2)),
            "N 2 mean 62.6250 \u03c3 0.1768 min 62.50 max 62.75 Cp 2.36 Cpk 2.12");
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, Of({7, 7}), Capability{}, 1.0, 0)),
            "N 2 mean 7.00 \u03c3 0.00 min 7 max 7 Cp - Cpk -");
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, RunningStats{}, Capability{}, 1.0, 0)),
            "N 0");
  // A mean a hair below the lower limit gives a Cpk that rounds to zero: it
  // prints unsigned, like every other figure that rounds to zero.
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, s, CapabilityOf(s, 501.001, 510), 1.0, 0)),
            "N 2 mean 501.00 \u03c3 1.41 min 500 max 502 Cp 1.06 Cpk 0.00");
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, Of({-0.001, 0.001}), Capability{}, 1.0, 0)),
            "N 2 mean 0.00 \u03c3 0.00 min 0 max 0 Cp - Cpk -");
  // Two lines for the window's narrow place under the roll graph.
  EXPECT_EQ(std::string(FormatStatistics(line, sizeof line, s, cap, 1.0, 0, /*twoLines=*/true)),
            "N 2 mean 501.00 \u03c3 1.41\nmin 500 max 502 Cp 2.36 Cpk 2.12");
  // A short buffer is cut, never overrun.
  char shortLine[8];
  EXPECT_EQ(std::string(FormatStatistics(shortLine, sizeof shortLine, s, cap, 1.0, 0)), "N 2 mea");
}

}  // namespace
}  // namespace torix
