// The measurement statistics under the roll graph, fed cycle by cycle.
#include "monitor/measurement_statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

// The window's text control under the roll graph.
constexpr const char* kStatisticsText = "statisticsText";

struct StatisticsRig {
  HeadlessPlatform ui;
  App app{ui};

  StatisticsRig() {
    app.identity.hw.pixelCount = 1024;
    app.params.set.toleranceMode = 0;  // the set's own tolerances
    app.params.set.upperTolerance = 10;
    app.params.set.lowerTolerance = 10;
    app.measurement.reference = 500;
  }
  void Cycle(uint16_t value, double secondsLater = 0.01) {
    ui.Delay(secondsLater);
    app.measurement.measValue = value;
    AddToStatistics(app);
  }
  std::string Text() { return ui.GetCtrlText(kStatisticsText); }
};

TEST(MeasurementStatistics, RunStartsAfreshAndTheTextFollowsAtMostFourTimesASecond) {
  StatisticsRig rig;
  StartStatistics(rig.app);
  EXPECT_EQ(rig.Text(), "N 0");
  EXPECT_EQ(rig.ui.GetCtrlAttr(kStatisticsText, Attr::Visible), 1);

  rig.Cycle(500, 0.3);  // shown: a quarter second has passed since Run
  EXPECT_EQ(rig.Text(), "N 1 mean 500.00 \u03c3 0.00\nmin 500 max 500 Cp - Cpk -");
  rig.Cycle(502);  // 10 ms later: counted, not shown
  EXPECT_EQ(rig.Text().substr(0, 3), "N 1");
  EXPECT_EQ(rig.app.statistics.values.count, 2u);
  rig.Cycle(501, 0.3);
  EXPECT_EQ(rig.Text(), "N 3 mean 501.00 \u03c3 1.00\nmin 500 max 502 Cp 3.33 Cpk 3.00");

  // A new Run forgets the old values.
  StartStatistics(rig.app);
  EXPECT_EQ(rig.Text(), "N 0");
  EXPECT_EQ(rig.app.statistics.values.count, 0u);
}

TEST(MeasurementStatistics, LimitsComeFromTheSensorsToleranceAndTheUnitFromTheSwitch) {
  StatisticsRig rig;
  rig.app.params.set.toleranceMode = 1;
  rig.app.measurement.toleranceWindow = 30;  // both sides
  StartStatistics(rig.app);
  for (uint16_t v : {499, 501, 500}) rig.Cycle(v);
  EXPECT_DOUBLE_EQ(rig.app.statistics.lowerLimit, 470);
  EXPECT_DOUBLE_EQ(rig.app.statistics.upperLimit, 530);

  // 0.125 mm per pixel: the values scale, Cp and Cpk do not.
  rig.app.params.mmMode = 1;
  rig.app.params.set.umSlope = 125u * 16384u;
  rig.app.identity.mmDecimals = 2;
  ShowStatistics(rig.app);
  EXPECT_EQ(rig.Text(), "N 3 mean 62.5000 \u03c3 0.1250\nmin 62.38 max 62.62 Cp 10.00 Cpk 10.00");
}

TEST(MeasurementStatistics, GoesWithTheRollGraph) {
  StatisticsRig rig;
  StartStatistics(rig.app);
  HideStatistics(rig.app);
  EXPECT_EQ(rig.ui.GetCtrlAttr(kStatisticsText, Attr::Visible), 0);
}

}  // namespace
}  // namespace torix
