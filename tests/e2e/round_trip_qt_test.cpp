// The round trip of every parameter field through the real Qt controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "app/app.h"
#include "platform/qt/qt_platform.h"
#include "support/round_trip_cases.h"
#include "support/test_application.h"

namespace torix {
namespace {

TEST(RoundTripQt, EveryFieldComesBackFromTheQtControlsUnchanged) {
  testing::Application();
  const std::string layout = testing::LayoutPath();
  QtPlatform ui;
  const int main = ui.LoadPanel(0, layout, 1);
  ASSERT_GT(main, 0);
  ASSERT_GT(ui.LoadPanel(main, layout, 2), 0);
  App app{ui};
  testing::IdentifyRoundTripSensor(app);
  testing::PlayRoundTrips(app);
}

}  // namespace
}  // namespace torix
