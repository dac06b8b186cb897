// On the real Qt window (offscreen) against the simulated sensor: values its
// sliders and numerics cannot show (an exposure of 0, a slope finer than the
// numeric's four decimals) go back unchanged, and a value moved by the user
// is marked with a frame until Send takes it to the sensor.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/app.h"
#include "app/params/unsent_edits.h"
#include "app/program.h"
#include "app/ui_handles.h"
#include "platform/qt/labeled_slider.h"
#include "platform/qt/qt_platform.h"
#include "support/program_with_sensor.h"
#include "support/when_shown.h"

namespace torix {
namespace {

using testing::WhenShown;

TEST(SensorValuesWindow, UnshownValuesGoBackAndAMovedSliderIsMarkedUntilSent) {
  sim::SensorConfig config;
  config.ram.exposureTime = 0;
  config.ram.umSlope = 2048005;  // 125.000305 µm per pixel
  config.objectPeriodS = 0.0;
  testing::ProgramWithSensor program("torix-sensor-values", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  const auto onSensor = [&program] { return program.SensorRam(); };

  double shownExposure = 0, shownSlope = 0;
  ParameterSet untouched, moved;
  bool markedAfterMove = false, markedAfterSend = true;
  std::string statusAfterMove;
  WhenShown(app, [&] {
    ui.SetActiveTabPage("TABmain", kTabLight);
    auto* exposure = qobject_cast<LabeledSlider*>(ui.CtrlWidget("SLIDEIntegrationTime"));
    shownExposure = exposure->value();
    shownSlope = qobject_cast<QDoubleSpinBox*>(ui.CtrlWidget("NUMslope"))->value();
    // One change elsewhere, so the set goes out.
    ui.SetCtrlInt("DROPaverage", 4);
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    untouched = onSensor();

    exposure->slider()->setFocus();
    QTest::keyClick(exposure->slider(), Qt::Key_Right);  // one step up, as the user moves it
    markedAfterMove = ui.GetCtrlAttr("SLIDEIntegrationTime", Attr::MarkColor) == kUnsentMarkColor;
    statusAfterMove = ui.GetCtrlText("statusLine");
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    moved = onSensor();
    markedAfterSend = ui.GetCtrlAttr("SLIDEIntegrationTime", Attr::MarkColor) == kUnsentMarkColor;
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_DOUBLE_EQ(shownExposure, 1.4);
  EXPECT_DOUBLE_EQ(shownSlope, 125.0003);
  EXPECT_EQ(untouched.average, 4);
  EXPECT_EQ(untouched.exposureTime, 0);
  EXPECT_EQ(untouched.umSlope, 2048005u);

  EXPECT_TRUE(markedAfterMove);
  EXPECT_EQ(statusAfterMove, "Exposure-Time: not sent - Send takes it to the sensor");
  EXPECT_GE(moved.exposureTime, 1400);
  EXPECT_FALSE(markedAfterSend);
  EXPECT_EQ(moved.umSlope, 2048005u) << "the slope was not touched";
}

}  // namespace
}  // namespace torix
