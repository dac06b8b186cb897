// The viewer's histogram: bins on the values' grid, every value counted once,
// and a normal curve of the histogram's own scale.
#include "recording/value_histogram.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "recording/range_statistics.h"

namespace torix {
namespace {

std::vector<double> Repeated(std::initializer_list<std::pair<double, int>> runs) {
  std::vector<double> values;
  for (const auto& [value, times] : runs) values.insert(values.end(), static_cast<size_t>(times), value);
  return values;
}

uint32_t Total(const Histogram& h) { return std::accumulate(h.counts.begin(), h.counts.end(), 0u); }

TEST(ValueHistogram, BinsFollowTheGridOfTheValues) {
  const struct {
    const char* name;
    std::vector<double> values;
    double quantum;
    size_t maxBins;
    double first;
    double width;
    std::vector<uint32_t> counts;
  } cases[] = {
      // Whole pixels: bins centred on them.
      {"pixels, one a bin", Repeated({{500, 3}, {501, 5}, {502, 9}, {503, 5}, {504, 3}}), 1.0, 60,
       499.5, 1.0, {3, 5, 9, 5, 3}},
      // Three bins for nine values: each bin three whole pixels wide, never 2.67.
      {"pixels, three a bin", {500, 501, 502, 503, 504, 505, 506, 507, 508}, 1.0, 60, 499.5, 3.0,
       {3, 3, 3}},
      {"a wide spread in few bins", Repeated({{500, 50}, {600, 50}}), 1.0, 4, 499.5, 25.0, {50, 0, 0, 0, 50}},
      // Millimetres of whole pixels at 0.125 mm per pixel.
      {"millimetres", {62.5, 62.625, 62.625, 62.75}, 0.125, 60, 62.4375, 0.125, {1, 2, 1}},
      {"one value", {613, 613, 613}, 1.0, 60, 612.5, 1.0, {3}},
      {"no grid", {0.0, 0.25, 0.5, 1.0}, 0.0, 60, 0.0, 0.5, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunningStats s = StatisticsOf(c.values);
    const Histogram h = MakeHistogram(c.values, s.min, s.max, c.quantum, c.maxBins);
    EXPECT_DOUBLE_EQ(h.first, c.first);
    EXPECT_DOUBLE_EQ(h.width, c.width);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(Total(h), c.values.size());
  }
  EXPECT_TRUE(MakeHistogram({}, 0, 0, 1.0, 60).counts.empty());
}

TEST(ValueHistogram, NormalCurvePeaksAtTheMeanWithTheHistogramsArea) {
  // 1000 values in bins of 2: the peak is 1000 * 2 / (sigma * sqrt(2 pi)).
  const Curve c = NormalCurve(500.0, 4.0, 1000, 2.0, 480.0, 520.0, 41);
  ASSERT_EQ(c.x.size(), 41u);
  EXPECT_DOUBLE_EQ(c.x[20], 500.0);
  EXPECT_NEAR(c.y[20], 199.4711, 1e-4);
  EXPECT_NEAR(c.y[19], c.y[21], 1e-9);
  EXPECT_TRUE(NormalCurve(500.0, 0.0, 1000, 2.0, 480.0, 520.0, 41).x.empty());  // no spread
}

TEST(RangeStatistics, SamplesOfAStretchOfTime) {
  const std::vector<double> t = {0.5, 1.0, 1.0, 1.5, 2.0};
  const struct {
    double from, to;
    size_t first, last;
  } cases[] = {{0.0, 10.0, 0, 5}, {1.0, 1.5, 1, 4}, {1.1, 1.4, 3, 3}, {3.0, 4.0, 5, 5}, {2.0, 1.0, 0, 0}};
  for (const auto& c : cases) {
    const SampleRange r = SamplesBetween(t, c.from, c.to);
    EXPECT_EQ(r.first, c.first) << c.from << " .. " << c.to;
    EXPECT_EQ(r.last, c.last) << c.from << " .. " << c.to;
  }
}

}  // namespace
}  // namespace torix
