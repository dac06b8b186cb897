// The real program on the Qt window (offscreen) losing its simulated sensor
// during Run, and finding it again with one press on Run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"
#include "support/program_with_sensor.h"
#include "support/test_application.h"

namespace torix {
namespace {

using testing::Application;

// Trailing empty lines are dropped, so on a non-empty result back() is the last line with text; a
// log without text gives an empty vector, which the caller must check for.
std::vector<std::string> LogLines(QtPlatform& ui) {
  std::vector<std::string> lines;
  for (int i = 0; i < ui.TextBoxLineCount("connectionLog"); ++i) {
    lines.push_back(ui.GetTextBoxLine("connectionLog", i));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Pictures for the eye, when asked for: TORIX_SHOT_DIR=/some/dir.
void Picture(QtPlatform& ui, const App& app, const char* name) {
  const char* dir = std::getenv("TORIX_SHOT_DIR");
  if (dir == nullptr) return;
  ui.PanelWidget(app.panels.mainPanel)->grab().save(QString(dir) + "/" + name, "PNG");
}

TEST(LostSensorProgram, AKilledSensorIsReportedAndOnePressOnRunFindsItAgain) {
  testing::ProgramWithSensor program("torix-lost-sensor");
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  sim::SimServerOptions options;
  // The second sensor takes the port of the first, so the program finds it at the address it
  // already uses. It is only built here and starts after the first has stopped.
  options.port = program.sensor.Port();
  sim::SimServer sensorAgain({}, options);

  std::string lostLine, statusAfterLoss, statusAfterRun;
  // Filled in the timer's callback and checked after RunProgram; the start values fail the checks
  // if the callback never gets that far.
  bool greyedAfterLoss = false, shownAfterRun = false, lostAfterRun = true, restarted = false;
  int pageAfterLoss = -1;
  auto* timer = new QTimer(&Application());
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!app.startUpDone) return;  // the window shows before the link is up
    // Stopped before the Run click: events are handled while the loop runs, and another timeout
    // would start the whole sequence again inside it.
    timer->stop();
    timer->deleteLater();
    // Queued before the click, which blocks until the loop ends; the sensor thus stops about 500
    // ms into the run.
    QTimer::singleShot(500, [&] { program.sensor.Stop(); });
    QTest::mouseClick(ui.CtrlWidget("BTNRun"), Qt::LeftButton);  // returns when the loop ends
    // Everything about the loss is read now, before the second Run changes the status line and the
    // display again.
    const std::vector<std::string> log = LogLines(ui);
    if (!log.empty()) lostLine = log.back();
    statusAfterLoss = ui.GetCtrlText("statusLine");
    greyedAfterLoss = !ui.CtrlWidget("measValuePixelDisplay")->isEnabled();
    pageAfterLoss = ui.GetActiveTabPage("TABmain");
    Picture(ui, app, "lost-sensor.png");

    restarted = sensorAgain.Start();
    // Stop has to be queued ahead as well, since a found sensor keeps the second Run going until
    // it is pressed.
    QTimer::singleShot(1500, [&] {
      Picture(ui, app, "found-again.png");
      QTest::mouseClick(ui.CtrlWidget("BTNStop"), Qt::LeftButton);
    });
    QTest::mouseClick(ui.CtrlWidget("BTNRun"), Qt::LeftButton);
    statusAfterRun = ui.GetCtrlText("statusLine");
    shownAfterRun = ui.CtrlWidget("measValuePixelDisplay")->isEnabled();
    lostAfterRun = app.sensor.transfer.linkLost;
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  timer->start(20);
  EXPECT_EQ(RunProgram(app, {}), 0);
  sensorAgain.Stop();

  // The text compared ends before the port number, which is not fixed here.
  EXPECT_NE(lostLine.find(" Connection closed by the sensor (127.0.0.1:"), std::string::npos) << lostLine;
  EXPECT_EQ(statusAfterLoss, "Timeout TCP-Server-error!");
  EXPECT_TRUE(greyedAfterLoss);
  EXPECT_EQ(pageAfterLoss, kTabConnection);
  ASSERT_TRUE(restarted) << sensorAgain.Error();
  EXPECT_EQ(statusAfterRun, "Data-Transfer Stopped!");
  EXPECT_TRUE(shownAfterRun);
  EXPECT_FALSE(lostAfterRun);
}

}  // namespace
}  // namespace torix
