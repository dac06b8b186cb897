// A fresh program state on the headless platform with one simulated sensor
// on COM1 and at 10.0.0.5:5000, and the connection-tab callbacks bound.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/callback_registry.h"
#include "link/connection.h"
#include "link/connection_tab.h"
#include "platform/control_table.h"
#include "platform/headless/headless_platform.h"
#include "protocol/frame.h"
#include "sim/model/sensor_model.h"

namespace torix::testing {

inline constexpr const char* kSensorAddress = "10.0.0.5";
inline constexpr unsigned kSensorPort = 5000;

struct LinkRig {
  sim::SensorModel sensor;  // outlives the platform that talks to it
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;

  explicit LinkRig(sim::SensorConfig config = {}) : sensor(std::move(config)) {
    ui.AttachSerialSensor(1, sensor);
    ui.AttachTcpSensor(kSensorAddress, kSensorPort, sensor);
    RegisterConnectionCallbacks(app, registry);
    for (const ControlSpec& c : ControlTable()) {
      if (const Callback* cb = registry.Find(std::string(c.callback))) {
        ui.SetCtrlCallback(std::string(c.name), *cb);
      }
    }
  }

  // The link as a successful connect leaves it, without identification.
  void OpenSerial(uint16_t port = 1, uint16_t baudIndex = 4) {
    app.session.transportKind = kRs232;
    app.session.comPort = port;
    app.session.serialOpen = OpenSerialLink(app, port, baudIndex);
  }
  void ConnectTcp(const std::string& address = kSensorAddress, unsigned port = kSensorPort) {
    app.session.transportKind = kTcp;
    app.session.serverAddress = address;
    app.session.tcpPort = port;
    app.session.tcpConnected = ConnectTcpLink(app);
  }
  // Connection-tab settings as the user would leave them.
  void ChooseSerial(int port, int baudIndex) {
    ui.SetCtrlInt("DROPComType", kRs232);
    ui.SetCtrlInt("NUMrs232comport", port);
    ui.SetCtrlInt("DROPBaudRate", baudIndex);
  }
  void ChooseTcp(const std::string& address, const std::string& portText) {
    ui.SetCtrlInt("DROPComType", kTcp);
    ui.SetCtrlText("STRINGipAddress", address);
    ui.SetCtrlText("StringPortNumber", portText);
  }

  // A raw reply on a port without a sensor, arriving a little later.
  void ReplyLater(int port, std::vector<uint8_t> frame, double afterS = 0.01) {
    ui.Post([this, port, frame] { ui.FeedSerial(port, frame); }, afterS);
  }

  std::vector<std::string> Log() { return ui.TextBoxLines("connectionLog"); }
  std::string Status() { return ui.GetCtrlText("statusLine"); }
  bool Dimmed(const std::string& control) { return ui.GetCtrlAttr(control, Attr::Dimmed) != 0; }
  bool Visible(const std::string& control) {
    return ui.GetCtrlAttr(control, Attr::Visible) != 0;
  }
};

}  // namespace torix::testing
