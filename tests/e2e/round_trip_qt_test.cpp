// The round trip of every parameter field through the real Qt controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/qt/qt_platform.h"
#include "support/round_trip_cases.h"

namespace torix {
namespace {

TEST(RoundTripQt, EveryFieldComesBackFromTheQtControlsUnchanged) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "round_trip_qt_test";
  static char* argv[] = {name, nullptr};
  static QApplication* qapp = new QApplication(argc, argv);  // outlives every widget
  (void)qapp;
  const char* source = std::getenv("TORIX_SOURCE_DIR");
  const std::string layout = std::string(source ? source : TORIX_TEST_SOURCE_DIR) + "/ui/" + kLayoutFile;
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
