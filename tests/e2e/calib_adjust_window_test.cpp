// The calibration page on the real Qt window (offscreen) against the
// simulated sensor over loopback TCP, driven with keys and clicks as a user
// drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/ui_handles.h"
#include "platform/qt/qt_platform.h"
#include "support/program_with_sensor.h"
#include "support/test_application.h"
#include "support/when_shown.h"

namespace torix {
namespace {

using testing::Application;
using testing::WhenShown;

// Typing the reference, Enter, and one press on Calculate proposes the slope:
// the press that moves the focus out of the field must not be lost.
TEST(CalibAdjustWindow, OnePressOnCalculateAfterTypingTheReferenceProposesTheSlope) {
  sim::SensorConfig config;
  config.objectPeriodS = 0.0;  // the object stands still
  testing::ProgramWithSensor program("torix-calib-adjust", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  double proposed = -1.0, proposedLater = -1.0;
  int pixels = 0;
  WhenShown(app, [&] {
    ui.SetActiveTabPage("TABmain", kTabCalibration);
    QTimer::singleShot(300, [&] {  // calibration mode runs its loop by then
      QWidget* reference = ui.CtrlWidget("refLengthNum");
      QTest::mouseClick(reference, Qt::LeftButton);
      QTest::keyClick(reference, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(reference, "24");
      QTest::keyClick(reference, Qt::Key_Return);
      QTest::mouseClick(ui.CtrlWidget("ButtonAcceptCalib"), Qt::LeftButton);
      pixels = app.measurement.measValue;
      proposed = ui.GetCtrlDouble("newSlopeIndicator");
      // A few cycles later the proposal still stands.
      QTimer::singleShot(300, [&] {
        proposedLater = ui.GetCtrlDouble("newSlopeIndicator");
        QTest::mouseClick(ui.CtrlWidget("CheckActivateCalib"), Qt::LeftButton);  // mode off
      });
    });
    QTest::mouseClick(ui.CtrlWidget("CheckActivateCalib"), Qt::LeftButton);  // returns when its loop ends
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);
  ASSERT_GT(pixels, 0);
  EXPECT_DOUBLE_EQ(proposed, 24000.0 / pixels);
  EXPECT_DOUBLE_EQ(proposedLater, proposed);
}

}  // namespace
}  // namespace torix
