// The roll graph's longer time bases: one point for 10, 100 or 1000 cycles,
// so a fast sensor's trend fits on the screen. Each point keeps the lowest
// and the highest value of every trace over its cycles, so a short spike
// still shows. The rings are fixed: a cycle costs a few comparisons and
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "records/roll_constants.h"

namespace torix {

// Cycles per point, by time base; time base 0 is the roll history itself.
inline constexpr std::array<int, 4> kRollCyclesPerPoint = {1, 10, 100, 1000};
inline constexpr int kRollLongestTimeBase = static_cast<int>(kRollCyclesPerPoint.size()) - 1;
// A point of a longer time base is drawn as its two extremes, in the order
// they came, so the line passes through both.
inline constexpr size_t kRollVerticesPerPoint = 2;
inline constexpr size_t kRollLongScreenValues =
    kRollPointsPerScreen * kRollVerticesPerPoint * kRollTraces;

class RollTimeBases {
 public:
  using Group = std::array<double, kRollTraces>;

  // One measurement cycle's group, in pixels.
  void Add(const Group& group);

  // The screen of `timeBase` (1 .. kRollLongestTimeBase), oldest point
  // first: kRollPointsPerScreen points of kRollVerticesPerPoint vertices,
  // each vertex one value per trace, multiplied by `scale` (1 for pixels,
  // millimetres per pixel). The newest point is the one still filling; points
  // no cycle has reached yet are NaN, which the chart leaves out. `out` must
  // hold kRollLongScreenValues values.
  void Fill(int timeBase, double scale, std::vector<double>& out) const;

 private:
  struct Point {
    Group low{};
    Group high{};
    std::array<bool, kRollTraces> highCameLast{};
    int cycles = 0;  // 0: not reached yet
  };
  struct Ring {
    std::array<Point, kRollPointsPerScreen> points{};
    size_t newest = 0;  // the point that is filling
  };
  std::array<Ring, kRollLongestTimeBase> rings_{};
};

}  // namespace torix
