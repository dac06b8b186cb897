// The measurement loop of the real program on the Qt window (offscreen)
// against the simulated sensor over loopback TCP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"
#include "support/program_with_sensor.h"
#include "support/test_application.h"

namespace torix {
namespace {

using testing::Application;

// The sensor's reply latency: a sensor that answers at once must not keep the
// loop's waits away from the user's events.
class MonitorLoopProgram : public ::testing::TestWithParam<double> {};

TEST_P(MonitorLoopProgram, RunMeasuresLiveAndStopEndsTheLoop) {
  sim::SensorConfig config;
  config.replyLatencyS = GetParam();
  testing::ProgramWithSensor program("torix-monitor", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  std::string runningText, endText;
  std::optional<TransferState> stateWhileRunning, stateAfter;
  int valueWhileRunning = 0;
  bool runDimmed = false, rollShown = false;

  auto* timer = new QTimer(&Application());
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!app.startUpDone) return;  // the window shows before the link is up
    timer->stop();
    timer->deleteLater();
    // While the loop runs (inside the Run click below), look and press Stop.
    QTimer::singleShot(700, [&] {
      stateWhileRunning = app.transfer.state;
      runningText = ui.GetCtrlText("statusLine");
      valueWhileRunning = ui.GetCtrlInt("measValuePixelDisplay");
      runDimmed = ui.GetCtrlAttr("BTNRun", Attr::Dimmed) != 0;
      rollShown = ui.GetCtrlAttr("GRAPHRaw", Attr::Visible) != 0;
      QTest::mouseClick(ui.CtrlWidget("BTNStop"), Qt::LeftButton);
    });
    QTest::mouseClick(ui.CtrlWidget("BTNRun"), Qt::LeftButton);  // returns when the loop ends
    stateAfter = app.transfer.state;
    endText = ui.GetCtrlText("statusLine");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  timer->start(20);
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_EQ(stateWhileRunning, TransferState::Running);
  EXPECT_EQ(runningText.rfind("Transmission successful", 0), 0u) << runningText;
  EXPECT_GT(valueWhileRunning, 0);
  EXPECT_TRUE(runDimmed);
  EXPECT_TRUE(rollShown);
  EXPECT_EQ(stateAfter, TransferState::Idle);
  EXPECT_EQ(endText, "Data-Transfer Stopped!");
}

INSTANTIATE_TEST_SUITE_P(ReplyLatency, MonitorLoopProgram, ::testing::Values(0.002, 0.0));

}  // namespace
}  // namespace torix
