// The roll graph's longer time bases: points of 10, 100 and 1000 cycles that
// keep each trace's lowest and highest value in the order they came.
#include "records/roll_time_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace torix {
namespace {

using Group = RollTimeBases::Group;

Group Same(double v) { return {v, v, v, v, v, v}; }

// Point `index` (0 = oldest of the screen), vertex 0 or 1, trace t.
double At(const std::vector<double>& screen, size_t index, size_t vertex, size_t t) {
  return screen[(index * kRollVerticesPerPoint + vertex) * kRollTraces + t];
}

constexpr size_t kNewest = kRollPointsPerScreen - 1;

TEST(RollTimeBases, PointsHoldTheirCyclesExtremesInTheOrderTheyCame) {
  RollTimeBases bases;
  // Ten cycles rising, ten falling, then five with one spike on the value trace.
  for (int c = 1; c <= 10; ++c) bases.Add(Same(c));
  for (int c = 10; c >= 1; --c) bases.Add(Same(100 + c));
  for (int c = 1; c <= 5; ++c) {
    Group g = Same(7);
    if (c == 3) g[3] = 900;
    bases.Add(g);
  }
  std::vector<double> screen(kRollLongScreenValues);
  bases.Fill(1, 1.0, screen);

  EXPECT_EQ(At(screen, kNewest - 2, 0, 0), 1.0);  // rising: lowest first
  EXPECT_EQ(At(screen, kNewest - 2, 1, 0), 10.0);
  EXPECT_EQ(At(screen, kNewest - 1, 0, 5), 110.0);  // falling: highest first
  EXPECT_EQ(At(screen, kNewest - 1, 1, 5), 101.0);
  // The point still filling is shown; a one-cycle spike is not averaged away.
  EXPECT_EQ(At(screen, kNewest, 0, 3), 7.0);
  EXPECT_EQ(At(screen, kNewest, 1, 3), 900.0);
  EXPECT_EQ(At(screen, kNewest, 0, 2), 7.0);
  EXPECT_EQ(At(screen, kNewest, 1, 2), 7.0);
  // Points no cycle has reached are gaps, not zeros.
  EXPECT_TRUE(std::isnan(At(screen, kNewest - 3, 0, 0)));
  EXPECT_TRUE(std::isnan(At(screen, 0, 1, 5)));

  // Millimetres: the same points, scaled when drawn.
  bases.Fill(1, 0.125, screen);
  EXPECT_EQ(At(screen, kNewest, 1, 3), 112.5);
}

TEST(RollTimeBases, EachTimeBaseRollsItsOwnScreen) {
  RollTimeBases bases;
  const int cycles = kRollPointsPerScreen * 10 + 3;  // 101 points of 10 and 3 cycles more
  for (int c = 1; c <= cycles; ++c) bases.Add(Same(c));
  std::vector<double> screen(kRollLongScreenValues);

  bases.Fill(1, 1.0, screen);
  EXPECT_EQ(At(screen, 0, 0, 0), 11.0);  // cycles 1 .. 10 have rolled out
  EXPECT_EQ(At(screen, 0, 1, 0), 20.0);
  EXPECT_EQ(At(screen, kNewest, 0, 0), cycles - 2.0);
  EXPECT_EQ(At(screen, kNewest, 1, 0), cycles);

  bases.Fill(2, 1.0, screen);
  EXPECT_EQ(At(screen, kNewest - 10, 0, 0), 1.0);
  EXPECT_EQ(At(screen, kNewest - 1, 1, 0), 1000.0);
  EXPECT_EQ(At(screen, kNewest, 0, 0), 1001.0);
  EXPECT_TRUE(std::isnan(At(screen, kNewest - 11, 0, 0)));

  bases.Fill(3, 1.0, screen);
  EXPECT_EQ(At(screen, kNewest - 1, 0, 0), 1.0);
  EXPECT_EQ(At(screen, kNewest - 1, 1, 0), 1000.0);
  EXPECT_EQ(At(screen, kNewest, 1, 0), cycles);

  // Time base 0 is the history itself, not a ring: nothing is written.
  std::vector<double> untouched(kRollLongScreenValues, -1.0);
  bases.Fill(0, 1.0, untouched);
  bases.Fill(kRollLongestTimeBase + 1, 1.0, untouched);
  EXPECT_EQ(untouched.front(), -1.0);
}

}  // namespace
}  // namespace torix
