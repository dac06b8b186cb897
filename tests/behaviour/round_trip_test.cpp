// Get, then Send, gives the sensor back what it sent: every value the repair
// leaves alone survives the controls of the window.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/app.h"
#include "support/headless/headless_platform.h"
#include "support/round_trip_cases.h"

namespace torix {
namespace {

TEST(RoundTrip, EveryFieldComesBackFromTheControlsUnchanged) {
  HeadlessPlatform ui;
  App app{ui};
  testing::IdentifyRoundTripSensor(app);
  testing::PlayRoundTrips(app);
  for (const std::string& name : ui.UnknownControls()) ADD_FAILURE() << "unknown control " << name;
}

// A value without an item of its own shows as an extra item, which goes
// again with the next set.
TEST(RoundTrip, ExtraItemsComeAndGoWithTheSets) {
  HeadlessPlatform ui;
  App app{ui};
  testing::IdentifyRoundTripSensor(app);
  const int layoutItems = ui.GetNumListItems("DROPaverage");
  // Each goes after the nearest lower item: "3" after "2", "5" after "4".
  for (const auto& [average, at] : {std::pair<uint16_t, int>{3, 2}, {5, 3}}) {
    app.params.set.average = average;
    ParaToGui(app);
    EXPECT_EQ(ui.GetNumListItems("DROPaverage"), layoutItems + 1);
    EXPECT_EQ(ui.GetCtrlText("DROPaverage"), std::to_string(average));
    EXPECT_EQ(ui.GetListItemLabel("DROPaverage", at), std::to_string(average));
  }
  app.params.set.average = 4;
  ParaToGui(app);
  EXPECT_EQ(ui.GetNumListItems("DROPaverage"), layoutItems);
  EXPECT_EQ(ui.GetCtrlText("DROPaverage"), "4");

  // With external light the list has no DYN POWER; a set asking for it
  // keeps it, and a dimmable LED brings the real item back.
  app.params.set.ledSource = 0;
  app.params.set.powerMode = 1;
  ParaToGui(app);
  EXPECT_EQ(ui.GetCtrlInt("DROPpowerMode"), 1);
  EXPECT_EQ(ui.GetNumListItems("DROPpowerMode"), 3);
  app.params.set.ledSource = 1;
  ParaToGui(app);
  EXPECT_EQ(ui.GetCtrlText("DROPpowerMode"), "DYN POWER");
  EXPECT_EQ(ui.GetNumListItems("DROPpowerMode"), 3);
}

}  // namespace
}  // namespace torix
