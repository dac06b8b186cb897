// A fresh program state on the headless platform, a simulated 1024-pixel
// sensor open on COM1, the parameter-transfer and video-graph callbacks
// bound, and the controls showing the start values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/callback_registry.h"
#include "link/connection.h"
#include "monitor/video_graph.h"
#include "params/para_gui.h"
#include "params/parameter_transfer.h"
#include "platform/control_table.h"
#include "platform/headless/headless_platform.h"
#include "sim/model/sensor_model.h"

namespace torix::testing {

struct ParaRig {
  sim::SensorModel sensor;  // outlives the platform that talks to it
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;
  std::filesystem::path dir;

  ParaRig() {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("para_rig_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ui.SetProgramDir(dir.string());

    RegisterParameterTransferCallbacks(app, registry);
    RegisterVideoGraphCallbacks(app, registry);
    for (const ControlSpec& c : ControlTable()) {
      if (const Callback* cb = registry.Find(std::string(c.callback))) {
        ui.SetCtrlCallback(std::string(c.name), *cb);
      }
    }
    // What the identification learns about a 1024-pixel camera.
    app.identity.hw.pixelCount = 1024;
    app.identity.videoFullScale = 1024;
    app.identity.minExposureMs = 1.4;
    app.identity.mmDecimals = 2;
    for (size_t i = 0; i < kVideoSamples; ++i) app.identity.pixelAxis[i] = 4.0 * i;

    ui.AttachSerialSensor(1, sensor);
    app.session.transportKind = kRs232;
    app.session.comPort = 1;
    app.session.serialOpen = OpenSerialLink(app, 1, 4);
    ui.SetCtrlInt("RBTRam", 1);
    // As after an identification that read the sensor's set.
    app.params.sensorSetRead = true;
    ParaToGui(app);
  }
  ~ParaRig() {
    // Every control the code addressed must exist in the window.
    for (const std::string& name : ui.UnknownControls())
      ADD_FAILURE() << "unknown control " << name;
    std::filesystem::remove_all(dir);
  }

  std::string Status() { return ui.GetCtrlText("statusLine"); }
  bool Dimmed(const std::string& control) { return ui.GetCtrlAttr(control, Attr::Dimmed) != 0; }
  bool Visible(const std::string& control) { return ui.GetCtrlAttr(control, Attr::Visible) != 0; }
  // Frames the program wrote to the sensor.
  const std::vector<std::vector<uint8_t>>& Writes() { return ui.Serial(1).writes; }
  uint8_t LastCommand() { return Writes().empty() ? 0 : Writes().back()[1]; }
  void SetRadio(const std::string& radio, int value) {
    ui.SetCtrlInt(radio, value);
    ui.Fire(radio, Event::ValueChanged);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

}  // namespace torix::testing
