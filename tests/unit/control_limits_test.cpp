#include "params/control_limits.h"

#include <gtest/gtest.h>

namespace torix {
namespace {

TEST(ControlLimits, TolerancesStayBetweenTheSetpointAndTheLineEnds) {
  struct Case {
    int value, teach, pixels, upper, lower;
  } const cases[] = {
      {600, 512, 1024, 511, 511},  // both sides clamped
      {100, 512, 1024, 100, 100},  // inside: unchanged
      {512, 512, 1024, 512, 512},  // exactly at the line end / the setpoint
      {513, 512, 1024, 511, 511},
      {5, 0, 1024, 5, 0},          // no room below a setpoint of 0
      {0, 0, 1024, 0, 0},
      {10, 1024, 1024, 0, 10},     // no room above a setpoint at the line end
      {10, 65535, 1024, 0, 10},    // an unrepaired setpoint beyond the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value << " teach " << c.teach);
    EXPECT_EQ(LimitUpperTolerance(c.value, c.teach, c.pixels), c.upper);
    EXPECT_EQ(LimitLowerTolerance(c.value, c.teach), c.lower);
  }
}

TEST(ControlLimits, EvaluationWindowEdgesStayOnTheLine) {
  const PixelBounds line{1, 1024};
  struct Case {
    int value, begin, end;
  } const cases[] = {
      {0, 1, 2}, {1, 1, 1}, {500, 500, 500}, {1024, 1024, 1024}, {2000, 1023, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ClampEvalBegin(c.value, line), c.begin);
    EXPECT_EQ(ClampEvalEnd(c.value, line), c.end);
  }
  // Not identified yet: the hardware's pixel count stands in, never pixel -1.
  const PixelBounds unknown = EvalWindowBounds(0, 0, 4096);
  EXPECT_EQ(unknown.minPixel, 1);
  EXPECT_EQ(unknown.maxPixel, 4096);
  EXPECT_EQ(ClampEvalBegin(5000, unknown), 4095);
  EXPECT_EQ(EvalWindowBounds(1, 2048, 4096).maxPixel, 2048);
}

TEST(ControlLimits, OnOffPowerMinimumExposureAndTeachValue) {
  for (const auto& [value, snapped] :
       {std::pair{0, 0}, {400, 0}, {500, 0}, {501, 1000}, {1000, 1000}}) {
    EXPECT_EQ(SnapOnOffPower(value), snapped) << value;
  }
  EXPECT_DOUBLE_EQ(MinimumExposureMs(1.4, 0), 1.4);
  EXPECT_DOUBLE_EQ(MinimumExposureMs(1.4, 1), 0.7);
  EXPECT_DOUBLE_EQ(MinimumExposureMs(1.4, 2), 0.35);
  EXPECT_DOUBLE_EQ(MinimumExposureMs(1.4, 7), 1.4);
  for (const auto& [value, shown] :
       {std::pair{0, 1}, {1, 1}, {512, 512}, {1024, 1024}, {1025, 1023}, {9999, 1023}}) {
    EXPECT_EQ(LimitTeachValue(value, 1024), shown) << value;
  }
}

}  // namespace
}  // namespace torix
