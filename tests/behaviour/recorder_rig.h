// The whole program's callbacks on the headless platform, with a simulated
// 1024-pixel sensor on COM1 and at 10.0.0.5:5000 whose object stands still
// without noise, the serial link open, the recorder's defaults shown and a
// wall clock that runs with the virtual one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/monitor/recorder.h"
#include "protocol/commands.h"
#include "support/file_text.h"
#include "tests/behaviour/para_rig.h"

namespace torix::testing {

inline sim::SensorConfig StillSensor() {
  sim::SensorConfig config;
  config.objectPeriodS = 0.0;
  config.noiseAmplitude = 0.0;
  return config;
}

struct RecorderRig : ParaRig {
  explicit RecorderRig(sim::SensorConfig config = StillSensor()) : ParaRig(std::move(config)) {
    app.settings.path = File("LineView.ini");
    // As after the identification, which reads the sensor's set.
    app.params.sensorRs232Mode = app.params.set.rs232Mode;
    ShowRecorderDefaults(app);
    ui.SetRunningNow({2016, 3, 17, 12, 0, 0});
    ui.SetCtrlInt("NUMsample", 3);
    ui.SetCtrlDouble("NUMinctime", 1.0);
  }

  // The link over TCP; one exchange there makes the sensor answer on it.
  void UseTcp() {
    app.session.transportKind = kTcp;
    app.session.serverAddress = kSensorAddress;
    app.session.tcpPort = kSensorPort;
    (void)ConnectTcpLink(app);
    ASSERT_EQ(app.session.tcpConnected, 1);
    ASSERT_TRUE(app.link.Request(cmd::kEcho).ok());
  }
  // The sensor sends a triggered frame every periodS, and the program knows.
  void UseTriggeredMode(double periodS) {
    sensor.Config().triggerPeriodS = periodS;
    sensor.Config().ram.rs232Mode = 1;
    app.params.set.rs232Mode = 1;
    app.params.sensorRs232Mode = 1;
    ui.SetCtrlInt("DROPrs232mode", 1);
  }

  std::string RecordPath() const { return app.recorder.recordFilePath; }
  std::string Record() const { return ReadText(RecordPath()); }
  // The lines after the eight header lines, without their CR LF.
  std::vector<std::string> DataLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Record());
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
      if (n < 8) continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Requests of one command the program sent over the serial line.
  size_t Requests(uint8_t command) {
    size_t n = 0;
    for (const auto& w : ui.Serial(1).writes) n += w.size() > 1 && w[1] == command;
    return n;
  }

  std::string RecorderStatus() { return ui.GetCtrlText("recorderStatus"); }
  int RecorderColour() { return static_cast<int>(ui.GetCtrlAttr("recorderStatus", Attr::TextColor)); }
};

}  // namespace torix::testing
