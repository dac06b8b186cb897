// The program with the sensor open on COM1, for tests of the measurement
// and video loops of the Run and Video buttons.
#pragma once

#include <string>
#include <vector>

#include "tests/behaviour/controls_rig.h"

namespace torix::testing {

struct LoopRig : ControlsRig {
  std::vector<std::string> texts;  // statusLine as it changed during the loop

  // Samples statusLine every millisecond of virtual time until `untilS`.
  void WatchStatus(double untilS) {
    for (double t = 0.0005; t < untilS; t += 0.001) {
      ui.Post([this] {
        const std::string now = Status();
        if (!now.empty() && (texts.empty() || texts.back() != now)) texts.push_back(now);
      }, t);
    }
  }
  // A click on `button` at `atS` of virtual time.
  void Press(const std::string& button, double atS) {
    ui.PostFire(button, Event::LeftButtonDown, 0, 0, atS);
    ui.PostFire(button, Event::Commit, 0, 0, atS);
  }
  void ReplyLater(int port, std::vector<uint8_t> frame, double atS) {
    ui.Post([this, port, frame] { ui.FeedSerial(port, frame); }, atS);
  }
  void Run() {
    ui.Fire("BTNRun", Event::LeftButtonDown);
    ui.Fire("BTNRun", Event::Commit);
  }
  void Video() {
    ui.Fire("BTNVideo", Event::LeftButtonDown);
    ui.Fire("BTNVideo", Event::Commit);
  }
  // The link over TCP instead.
  void ConnectTcp() {
    app.session.transportKind = kTcp;
    app.session.serverAddress = kSensorAddress;
    app.session.tcpPort = kSensorPort;
    (void)ConnectTcpLink(app);
  }
  // Command bytes of the frames written on COM1.
  std::vector<uint8_t> Commands() {
    std::vector<uint8_t> c;
    for (const auto& w : Writes()) c.push_back(w[1]);
    return c;
  }
  uint32_t TextColour(const std::string& c) {
    return static_cast<uint32_t>(ui.GetCtrlAttr(c, Attr::TextColor));
  }
};

}  // namespace torix::testing
