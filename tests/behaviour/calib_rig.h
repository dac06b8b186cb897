// The program with the simulated sensor open on COM1, for the calibration
// and the calibration and hardware info files in the scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/behaviour/link_rig.h"

namespace torix::testing {

struct CalibRig : LinkRig {
  explicit CalibRig(sim::SensorConfig config = {}) : LinkRig(std::move(config)) {
    OpenSerial();
    // As after an identification that read the sensor's set.
    app.sensor.params.sensorSetRead = true;
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The user picks this file in the next file dialog.
  void ChooseFile(const std::string& path) {
    ui.QueueFileSelect(std::filesystem::exists(path) ? 1 : 2, path);
  }
  void ToggleServiceMode() { ui.Fire("TEXTcalibration", Event::RightDoubleClick); }
  void SetRadio(const std::string& radio, int on) {
    ui.SetCtrlInt(radio, on);
    ui.Fire(radio, Event::ValueChanged);
    ui.Fire(radio, Event::Commit);
  }
  const std::vector<std::vector<uint8_t>>& Writes() { return ui.Serial(1).writes; }
  // Command byte and parameter word of every frame written since `from`.
  std::vector<std::pair<uint8_t, uint16_t>> Commands(size_t from = 0) {
    std::vector<std::pair<uint8_t, uint16_t>> out;
    for (size_t i = from; i < Writes().size(); ++i) {
      out.emplace_back(Writes()[i][1], ReadU16(Writes()[i].data() + 2));
    }
    return out;
  }
};

}  // namespace torix::testing
