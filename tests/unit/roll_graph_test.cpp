/*
 * Checks what the roll graph draws for one measuring cycle and how cycles collect in its history.
 * ComputeRollCycle turns a measurement frame, the parameter set and a scale into axis limits and a
 * group of six trace values, in pixels or millimetres. PushRollGroup then appends such a group to
 * a flat array that scrolls by one group per cycle. The computation is tested apart from the
 * history, with hand-made groups for the latter.
 */
#include <gtest/gtest.h>

#include "app/monitor/roll_graph.h"

namespace torix {
namespace {

TEST(RollGraph, ZoomWindows) {
  struct Case {
    const char* name;
    uint16_t toleranceMode, upper, lower, window, ref, value;
    double low, high;
  };
  // Mode 0 takes the tolerances from the parameter set, mode 1 the window from the frame. With
  // tolerance 10 the axis reaches 40 pixels either side of the reference; with 50 it reaches 100,
  // twice the tolerance. A value further out pulls its end along: 560 gives 620, and 850 with a
  // window of 50 gives 950.
  const Case cases[] = {
      {"manual narrow, inside", 0, 10, 10, 0, 500, 520, 460, 540},
      {"manual narrow, above", 0, 10, 10, 0, 500, 560, 460, 620},
      {"manual narrow, below", 0, 10, 10, 0, 500, 400, 340, 540},
      {"manual wide sides", 0, 50, 10, 0, 500, 500, 460, 600},
      {"manual wide, below", 0, 10, 50, 0, 500, 300, 200, 540},
      {"sensor wide, inside", 1, 0, 0, 50, 500, 700, 400, 800},
      {"sensor wide, above", 1, 0, 0, 50, 500, 850, 400, 950},
      {"sensor narrow, below", 1, 0, 0, 10, 500, 300, 240, 540},
      {"sensor tolerance 0 counts as 1", 1, 0, 0, 0, 500, 500, 460, 540},
      {"clipped at the line's end", 0, 10, 10, 0, 1020, 1020, 980, 1023},
      {"clipped at its start", 0, 10, 10, 0, 20, 20, 1, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterSet set;
    set.toleranceMode = c.toleranceMode;
    set.upperTolerance = c.upper;
    set.lowerTolerance = c.lower;
    MeasurementFrame f;
    f.reference = c.ref;
    f.measValue = c.value;
    f.toleranceWindow = c.window;
    // The two flags are millimetres, then zoom. The zoomed axis is clipped to 1 and 1023, while
    // the full one runs from 0 to 1024.
    const RollCycle zoomed = ComputeRollCycle(f, set, RollScale{1024, 0.125, 128, 2}, false, true);
    EXPECT_EQ(zoomed.axisMin, c.low);
    EXPECT_EQ(zoomed.axisMax, c.high);
    const RollCycle full = ComputeRollCycle(f, set, RollScale{1024, 0.125, 128, 2}, false, false);
    EXPECT_EQ(full.axisMin, 0.0);
    EXPECT_EQ(full.axisMax, 1024.0);
  }
}

// Modes 1 and 2 show the maximum or the minimum, mode 3 both. A trace that is not shown rests at
// 500 in modes 0 to 2, but modes 4 and 9 put the two at 1023 and 1.
TEST(RollGraph, GroupLimitsAndTracesByAnalogMode) {
  struct Case { uint16_t analogMode, maxValue, minValue; double minTrace, maxTrace; };
  const Case cases[] = {
      {0, 700, 300, 500, 500}, {1, 700, 300, 500, 700}, {2, 700, 300, 300, 500},
      {2, 700, 1023, 1, 500},  // no minimum yet
      {3, 700, 300, 300, 700}, {4, 700, 300, 1023, 1}, {9, 700, 300, 1023, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.analogMode);
    ParameterSet set;
    set.analogMode = c.analogMode;
    set.toleranceMode = 0;
    set.upperTolerance = 600;  // beyond the line: clipped
    set.lowerTolerance = 20;
    MeasurementFrame f;
    f.reference = 500;
    f.measValue = 500;
    f.maxValue = c.maxValue;
    f.minValue = c.minValue;
    const RollCycle r = ComputeRollCycle(f, set, RollScale{1024, 0.125, 128, 2}, false, false);
    // The first two slots are the tolerance limits: 500 + 600 is clipped to 1023, and 500 - 20
    // gives 480. The millimetre tolerances below stay unclipped: 600 * 0.125 = 75.
    const std::array<double, 6> expected = {1023, 480, 500, 500, c.minTrace, c.maxTrace};
    EXPECT_EQ(r.group, expected);
    EXPECT_EQ(r.decimals, 0);
    EXPECT_DOUBLE_EQ(r.upperTolMm, 75.0);
    EXPECT_DOUBLE_EQ(r.lowerTolMm, 2.5);
  }
}

TEST(RollGraph, Millimetres) {
  ParameterSet set;
  set.toleranceMode = 0;
  set.upperTolerance = 10;
  set.lowerTolerance = 10;
  set.analogMode = 0;
  MeasurementFrame f;
  f.reference = 500;
  f.measValue = 520;
  const RollScale scale{1024, 0.125, 127.5, 2};
  const RollCycle zoomed = ComputeRollCycle(f, set, scale, true, true);
  EXPECT_EQ(zoomed.axisMin, 57.0);  // 460 px = 57.5 mm, truncated
  EXPECT_EQ(zoomed.axisMax, 68.0);  // 540 px = 67.5 mm, rounded up
  EXPECT_EQ(zoomed.decimals, 2);
  EXPECT_TRUE(zoomed.mm);
  // Trace values keep their fractions while the axis ends go to whole millimetres: the upper limit
  // is 510 * 0.125 = 63.75.
  EXPECT_DOUBLE_EQ(zoomed.group[0], 63.75);
  EXPECT_DOUBLE_EQ(zoomed.group[3], 65.0);
  const RollCycle full = ComputeRollCycle(f, set, scale, true, false);
  EXPECT_EQ(full.axisMax, 128.0);
}

TEST(RollGraph, HistoryKeepsTheLast100CyclesNewestLast) {
  std::array<double, kRollHistorySize> history{};
  // One push more than the history holds, so that exactly one group drops out.
  for (int cycle = 1; cycle <= 101; ++cycle) {
    const double v = cycle;
    PushRollGroup(history, {v, v, v, v, v, v});
  }
  EXPECT_EQ(history[0], 2.0);  // cycle 1 has scrolled out
  EXPECT_EQ(history[5], 2.0);
  EXPECT_EQ(history[kRollHistorySize - 1], 101.0);
  // Six values per group: the last slot belongs to cycle 101, and seven from the end is the last
  // value of cycle 100.
  EXPECT_EQ(history[kRollHistorySize - 7], 100.0);

  std::array<double, kRollHistorySize> fresh{};
  PushRollGroup(fresh, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(fresh[kRollHistorySize - 7], 0.0);  // older points are zeros at first
  EXPECT_EQ(fresh[kRollHistorySize - 6], 1.0);
}

}  // namespace
}  // namespace torix
