// The limits a parameter file is checked against, from the window's own
// layout: what depends on the sensor (its pixel line, its shortest
// exposure) and on the set itself (the CCD mode).
#include <gtest/gtest.h>

#include "params/parameter_limits.h"
#include "platform/windowless/compiled_layout.h"

namespace torix {
namespace {

constexpr SensorLine kLine1024{1024, 1, 1024, 1.4};

TEST(ParameterLimits, ExposureMinimumFollowsTheCcdModeOfTheSet) {
  const struct {
    uint16_t ccdOpMode;
    int64_t minimum;
  } cases[] = {{0, 1400}, {1, 700}, {2, 400}, {7, 1400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ccdOpMode);
    ParameterSet set;
    set.ccdOpMode = c.ccdOpMode;
    const FieldLimit limit =
        FieldLimitOf(&ParameterSet::exposureTime, set, kLine1024, CompiledLayoutValues());
    EXPECT_EQ(limit.minimum, c.minimum);
    EXPECT_EQ(limit.maximum, 10000);
    EXPECT_EQ(limit.step, 100);
    EXPECT_EQ(WindowValueFor(&ParameterSet::exposureTime, c.minimum - 1, limit, kLine1024), c.minimum);
  }
}

TEST(ParameterLimits, PixelFieldsEndWithTheSensorsLine) {
  const SensorLine line2048{2048, 1, 2048, 1.4};
  const ParameterSet set;
  for (auto field : {&ParameterSet::evalBegin, &ParameterSet::evalEnd, &ParameterSet::teachValue,
                     &ParameterSet::upperTolerance, &ParameterSet::triggerPixel}) {
    EXPECT_EQ(FieldLimitOf(field, set, kLine1024, CompiledLayoutValues()).maximum, 1024);
    EXPECT_EQ(FieldLimitOf(field, set, line2048, CompiledLayoutValues()).maximum, 2048);
  }
  // Fields without a range of their own (a drop-down the repair leaves
  // alone) take any 16-bit value.
  const FieldLimit zoom =
      FieldLimitOf(&ParameterSet::analogZoomMode, set, kLine1024, CompiledLayoutValues());
  EXPECT_TRUE(WithinLimit(65535, zoom));
  EXPECT_FALSE(WithinLimit(65536, zoom));
}

}  // namespace
}  // namespace torix
