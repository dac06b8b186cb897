// The program on the headless platform with the simulated sensor on COM1
// and at 10.0.0.5:5000, no link opened yet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "connection/connection.h"
#include "protocol/frame.h"
#include "tests/behaviour/program_rig.h"

namespace torix::testing {

struct LinkRig : ProgramRig {
  explicit LinkRig(sim::SensorConfig config = {}) : ProgramRig(std::move(config)) {}

  // The link as a successful connect leaves it, without identification.
  void OpenSerial(uint16_t port = 1, uint16_t baudIndex = 4) {
    app.session.transportKind = kRs232;
    app.session.comPort = port;
    (void)OpenSerialLink(app, port, baudIndex);
  }
  void ConnectTcp(const std::string& address = kSensorAddress, unsigned port = kSensorPort) {
    app.session.transportKind = kTcp;
    app.session.serverAddress = address;
    app.session.tcpPort = port;
    (void)ConnectTcpLink(app);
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
