// The one test fixture of the behaviour tests: the in-process simulated
// sensor on COM1 and at 10.0.0.5:5000, the headless platform, the program's
// state with its panels loaded and every callback bound by the program's own
// binding, and a scratch program directory. The feature rigs build on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/program.h"
#include "support/headless/headless_platform.h"
#include "sim/model/sensor_model.h"

namespace torix::testing {

inline constexpr const char* kSensorAddress = "10.0.0.5";
inline constexpr unsigned kSensorPort = 5000;

// What the identification learns about the simulated 1024-pixel camera.
inline void TakeSensorIdentity(App& app) {
  app.identity.hw.pixelCount = 1024;
  app.identity.videoFullScale = 1024;
  app.identity.minExposureMs = 1.4;
  app.identity.mmDecimals = 2;
  app.identity.minPixel = 1;
  app.identity.maxPixel = 1024;
  for (size_t i = 0; i < kVideoSamples; ++i) app.identity.pixelAxis[i] = 4.0 * i;
}

struct ProgramRig {
  sim::SensorModel sensor;  // outlives the platform that talks to it
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;
  std::filesystem::path dir;

  explicit ProgramRig(sim::SensorConfig config = {}) : sensor(std::move(config)) {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("rig_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ui.SetProgramDir(dir.string());
    ui.AttachSerialSensor(1, sensor);
    ui.AttachTcpSensor(kSensorAddress, kSensorPort, sensor);
    EXPECT_TRUE(LoadWindowPanels(app));
    RegisterAllCallbacks(app, registry);
    std::string missing;
    EXPECT_TRUE(BindCallbacks(app, registry, &missing)) << missing;
  }
  ~ProgramRig() {
    // Every control the code addressed must exist in the window.
    for (const std::string& name : ui.UnknownControls()) ADD_FAILURE() << "unknown control " << name;
    std::filesystem::remove_all(dir);
  }
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  std::string File(const std::string& name) const { return (dir / name).string(); }
};

}  // namespace torix::testing
