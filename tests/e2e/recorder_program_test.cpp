// The data recorder in the whole program on the real Qt window (offscreen)
// against the simulated sensor over loopback TCP: a timed and a triggered
// recording of ten samples each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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

namespace fs = std::filesystem;

using testing::Application;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Recorded {
  std::string status;
  std::vector<std::string> lines;
  double seconds = 0.0;
};

TEST(RecorderProgram, TimedAndTriggeredRecordingsOfTenSamples) {
  testing::ProgramWithSensor program("torix-recorder");
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  sim::SimServer& sensor = program.sensor;
  Recorded timed, triggered;
  auto record = [&](Recorded& run) {
    const double start = ui.Timer();
    QTest::mouseClick(ui.CtrlWidget("CBTNStartRecord"), Qt::LeftButton);  // returns when done
    run.seconds = ui.Timer() - start;
    run.status = ui.GetCtrlText("recorderStatus");
    run.lines = Lines(app.sensor.recorder.recordFilePath);
    fs::remove(app.sensor.recorder.recordFilePath);  // the next run has nothing to ask
  };
  auto* timer = new QTimer(&Application());
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!app.startUpDone) return;  // the window shows before the link is up
    timer->stop();
    timer->deleteLater();
    ui.SetActiveTabPage("TABmain", kTabRecorder);
    ui.SetCtrlDouble("NUMsample", 10);
    ui.SetCtrlDouble("NUMinctime", 0.1);
    record(timed);

    // The sensor learns the triggered mode from the parameters sent to its RAM.
    ui.SetCtrlInt("DROPrs232mode", 1);
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    record(triggered);
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  timer->start(20);
  EXPECT_EQ(RunProgram(app, {}), 0);
  sensor.Stop();

  EXPECT_EQ(timed.status, "DATA-RECORDER COMPLETED!");
  ASSERT_EQ(timed.lines.size(), 18u);
  EXPECT_EQ(timed.lines[2], "TIME-INCREMENT[s]:\t0.1\r");
  EXPECT_EQ(timed.lines[7], "TIME\t\tM-VALUE\tE-LEFT\tE-RIGHT\tEDGES\tM-VAL[mm]\r");
  // Ten intervals of 0.1 s on the real clock: never early, and done well
  // before a stuck wait would end it. The exact pacing is tested on the
  // virtual clock (behaviour/recorder_test.cpp); the real clock of a loaded
  // machine only bounds it.
  EXPECT_GE(timed.seconds, 1.0);
  EXPECT_LT(timed.seconds, 5.0);

  EXPECT_EQ(triggered.status, "DATA-RECORDER COMPLETED!");
  ASSERT_EQ(triggered.lines.size(), 18u);
  EXPECT_EQ(triggered.lines[2], "TIME-INCREMENT[s]:\t0\r");
  for (size_t i = 8; i < triggered.lines.size(); ++i) {
    std::istringstream columns(triggered.lines[i]);
    std::string time;
    int value = 0, left = 0, right = 0, edges = 0;
    double mm = 0.0;
    columns >> time >> value >> left >> right >> edges >> mm;
    EXPECT_TRUE(columns) << triggered.lines[i];
    EXPECT_EQ(time.size(), 8u) << triggered.lines[i];
  }
}

// A record file name that stands for a FIFO: Start is refused with the reason
// and the FIFO stays; nothing blocks on it and nothing is asked.
TEST(RecorderProgram, StartRefusesAFifoAndLeavesIt) {
  testing::ProgramWithSensor program("torix-recorder-fifo");
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  const fs::path fifo = program.dir / "RECORD.DAT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string status;
  // A question the program should not ask is answered no, so it cannot hang the test.
  QTimer refuse;
  QObject::connect(&refuse, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  refuse.start(50);
  auto* timer = new QTimer(&Application());
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!app.startUpDone) return;
    timer->stop();
    timer->deleteLater();
    ui.SetActiveTabPage("TABmain", kTabRecorder);
    app.sensor.recorder.recordFilePath = fifo.string();
    QTest::mouseClick(ui.CtrlWidget("CBTNStartRecord"), Qt::LeftButton);
    status = ui.GetCtrlText("statusLine");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  timer->start(20);
  EXPECT_EQ(RunProgram(app, {}), 0);
  program.sensor.Stop();
  EXPECT_EQ(status, "Record file is a folder, device or pipe - choose another file!");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace torix
