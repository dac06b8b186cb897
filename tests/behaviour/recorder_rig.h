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

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/program.h"
#include "link/connection.h"
#include "monitor/recorder.h"
#include "params/para_gui.h"
#include "platform/control_table.h"
#include "platform/headless/headless_platform.h"
#include "protocol/commands.h"
#include "sim/model/sensor_model.h"

namespace torix::testing {

inline sim::SensorConfig StillSensor() {
  sim::SensorConfig config;
  config.objectPeriodS = 0.0;
  config.noiseAmplitude = 0.0;
  return config;
}

struct RecorderRig {
  static constexpr const char* kAddress = "10.0.0.5";
  static constexpr unsigned kPort = 5000;

  sim::SensorModel sensor;  // outlives the platform that talks to it
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;
  std::filesystem::path dir;

  explicit RecorderRig(sim::SensorConfig config = StillSensor()) : sensor(std::move(config)) {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("recorder_rig_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ui.SetProgramDir(dir.string());
    app.settings.path = (dir / "LineView.ini").string();
    app.panels.mainPanel = ui.LoadPanel(0, "TORIX-LineViewV40.uir", 1);

    RegisterAllCallbacks(app, registry);
    for (const ControlSpec& c : ControlTable()) {
      if (const Callback* cb = registry.Find(std::string(c.callback))) {
        ui.SetCtrlCallback(std::string(c.name), *cb);
      }
    }
    ui.SetPanelCallback(app.panels.mainPanel, *registry.Find("CC_PANEL"));
    app.identity.hw.pixelCount = 1024;
    app.identity.videoFullScale = 1024;
    app.identity.minExposureMs = 1.4;
    app.identity.mmDecimals = 2;
    for (size_t i = 0; i < kVideoSamples; ++i) app.identity.pixelAxis[i] = 4.0 * i;

    ui.AttachSerialSensor(1, sensor);
    ui.AttachTcpSensor(kAddress, kPort, sensor);
    app.session.transportKind = kRs232;
    app.session.comPort = 1;
    app.session.serialOpen = OpenSerialLink(app, 1, 4);
    ParaToGui(app);
    // As after the identification, which reads the sensor's set.
    app.params.sensorRs232Mode = app.params.set.rs232Mode;
    app.params.sensorSetRead = true;
    ShowRecorderDefaults(app);
    ui.SetRunningNow({2016, 3, 17, 12, 0, 0});
    ui.SetCtrlInt("NUMsample", 3);
    ui.SetCtrlDouble("NUMinctime", 1.0);
  }
  ~RecorderRig() {
    for (const std::string& name : ui.UnknownControls()) ADD_FAILURE() << "unknown control " << name;
    std::filesystem::remove_all(dir);
  }

  // The link over TCP; one exchange there makes the sensor answer on it.
  void UseTcp() {
    app.session.transportKind = kTcp;
    app.session.serverAddress = kAddress;
    app.session.tcpPort = kPort;
    app.session.tcpConnected = ConnectTcpLink(app);
    ASSERT_EQ(app.session.tcpConnected, 1);
    ASSERT_EQ(app.link.Request(cmd::kEcho), 1);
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
  std::string Record() const {
    std::ifstream in(RecordPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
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

  std::string Status() { return ui.GetCtrlText("statusLine"); }
  std::string RecorderStatus() { return ui.GetCtrlText("recorderStatus"); }
  int RecorderColour() { return static_cast<int>(ui.GetCtrlAttr("recorderStatus", Attr::TextColor)); }
  bool Dimmed(const std::string& control) { return ui.GetCtrlAttr(control, Attr::Dimmed) != 0; }
  bool Visible(const std::string& control) { return ui.GetCtrlAttr(control, Attr::Visible) != 0; }
};

}  // namespace torix::testing
