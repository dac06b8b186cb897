// The program as after identifying the simulated 1024-pixel sensor, open
// on COM1, with the controls showing the sensor's start values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/params/para_gui.h"
#include "connection/connection.h"
#include "tests/behaviour/program_rig.h"

namespace torix::testing {

struct ParaRig : ProgramRig {
  explicit ParaRig(sim::SensorConfig config = {}) : ProgramRig(std::move(config)) {
    TakeSensorIdentity(app);
    app.session.transportKind = kRs232;
    app.session.comPort = 1;
    (void)OpenSerialLink(app, 1, 4);
    ui.SetCtrlInt("RBTRam", 1);
    // As after an identification that read the sensor's set.
    app.params.sensorSetRead = true;
    ParaToGui(app);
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
};

}  // namespace torix::testing
