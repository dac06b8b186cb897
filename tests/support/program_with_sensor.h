// The real program on the Qt platform, in a folder of its own whose stored
// link points at a simulated sensor of its own. The folder goes with it.
#pragma once

#include <QApplication>
#include <filesystem>
#include <string>
#include <utility>

#include "app/app.h"
#include "protocol/parameter_set.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"
#include "support/program_dir.h"
#include "support/test_application.h"

namespace torix::testing {

struct ProgramWithSensor {
  explicit ProgramWithSensor(const std::string& name, sim::SensorConfig config = {})
      : dir(MakeProgramDir(name)), sensor(std::move(config)) {
    started = sensor.Start();
    StoreTcpConnection(dir, sensor.Port());
    ui.SetProgramDir(dir.string());
  }
  ~ProgramWithSensor() { std::filesystem::remove_all(dir); }

  // The sets the sensor holds now, as the window's Send left them.
  ParameterSet SensorRam() { return Held(&sim::SensorConfig::ram); }
  ParameterSet SensorEeprom() { return Held(&sim::SensorConfig::eeprom); }

  QApplication& application = Application();  // before any widget
  std::filesystem::path dir;
  sim::SimServer sensor;
  bool started = false;  // the sensor is up; see sensor.Error() if not
  QtPlatform ui;
  App app{ui};

 private:
  ParameterSet Held(ParameterSet sim::SensorConfig::*set) {
    ParameterSet held;
    sensor.WithModel([&](sim::SensorModel& model) { held = model.Config().*set; });
    return held;
  }
};

}  // namespace torix::testing
