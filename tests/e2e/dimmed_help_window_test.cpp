// The help of a dimmed control on the real Qt window (offscreen): Qt hands a
// disabled widget no mouse events of its own, the right click must still
// reach the program.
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

namespace torix {
namespace {

TEST(DimmedHelpWindow, ARightClickOnADimmedFieldShowsItsHelpAndWhyItIsDimmed) {
  sim::SensorConfig config;
  config.ram.hardwareMode = 1;  // BUTTON + POTI: the housing sets the tolerances
  config.ram.toleranceMode = 0;
  testing::ProgramWithSensor program("torix-dimmed-help", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  bool dimmed = false, shown = false, leftClickChanged = false;
  std::string text;
  auto* timer = new QTimer(&testing::Application());
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    if (!app.startUpDone) return;
    timer->stop();
    timer->deleteLater();
    QWidget* field = ui.CtrlWidget("NEDITToleranceUP");
    dimmed = !field->isEnabled();
    const std::string before = ui.GetCtrlText("statusLine");
    QTest::mouseClick(field, Qt::LeftButton);
    leftClickChanged = ui.IsPanelVisible(app.panels.helpPanel) || ui.GetCtrlText("statusLine") != before;
    QTest::mouseClick(field, Qt::RightButton);
    shown = ui.IsPanelVisible(app.panels.helpPanel);
    text = ui.GetCtrlText("helpTextBox");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  timer->start(20);
  EXPECT_EQ(RunProgram(app, {}), 0);
  EXPECT_TRUE(dimmed);
  EXPECT_FALSE(leftClickChanged);
  EXPECT_TRUE(shown);
  EXPECT_EQ(text.rfind("TOLERANCE-HIGH:\n", 0), 0u) << text;
  EXPECT_NE(text.find("Dimmed while \"Housing controls\" on the Trigger tab is BUTTON + POTI."),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace torix
