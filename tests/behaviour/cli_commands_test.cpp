// torix-cli's commands on the headless platform against the in-process
// sensor: the stored connection, a refused sensor, and Ctrl+C in the loops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "cli/cli_run.h"
#include "platform/headless/headless_platform.h"
#include "sim/model/sensor_model.h"

namespace torix::cli {
namespace {

namespace fs = std::filesystem;

struct CliRig {
  sim::SensorModel sensor;
  HeadlessPlatform ui;
  App app{ui};
  fs::path dir;
  std::ostringstream out, err;
  std::istringstream in;
  CliIo io{out, err, in,
           [this](const std::string& path) { ui.QueueFileSelect(fs::exists(path) ? 1 : 2, path); },
           [this](bool yes) { ui.SetDefaultConfirm(yes ? 1 : 0); }};

  explicit CliRig(sim::SensorConfig config = {}) : sensor(std::move(config)) {
    dir = fs::path(::testing::TempDir()) /
          ("cli_rig_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ui.SetProgramDir(dir.string());
    // The window's stored connection: TCP to the sensor.
    std::ofstream(dir / "LineView.ini", std::ios::binary)
        << "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"10.0.0.5\"\r\nPORT NUMBER = \"5000\"\r\n";
    ui.AttachTcpSensor("10.0.0.5", 5000, sensor);
    EXPECT_TRUE(PrepareState(app));
  }
  ~CliRig() { fs::remove_all(dir); }

  int Run(const std::vector<std::string>& words) {
    CliOptions options;
    EXPECT_EQ(ParseCommandLine(words, &options), std::nullopt);
    return RunCommand(app, options, io);
  }
  size_t OutLines() const {
    const std::string text = out.str();
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
};

TEST(CliCommands, TheStoredConnectionIsUsedAndAForeignSensorRefused) {
  {
    CliRig rig;
    EXPECT_EQ(rig.Run({"identify"}), kExitOk) << rig.err.str();
    EXPECT_NE(rig.out.str().find("serial_number: 1234\n"), std::string::npos) << rig.out.str();
  }
  sim::SensorConfig foreign;
  foreign.firmwareInfo = "TORIX-RL.V4.02 17.03.2016 SIM";
  CliRig rig(foreign);
  EXPECT_EQ(rig.Run({"get", "ram"}), kExitFailure);
  EXPECT_TRUE(rig.out.str().empty());
  EXPECT_EQ(rig.err.str(), "torix-cli: Please use TORIX-RL-Scope software version!\n");
  ASSERT_EQ(rig.ui.Messages().size(), 1u);
  EXPECT_NE(rig.ui.Messages()[0].text.find("Incompatible hardware detected!"), std::string::npos);
}

TEST(CliCommands, CtrlCEndsMeasureAndRecordKeepingEverySample) {
  {
    CliRig rig;
    rig.ui.Post([&] { Interrupt(rig.app); }, 2.5);
    EXPECT_EQ(rig.Run({"measure", "--interval", "1"}), kExitOk) << rig.err.str();
    EXPECT_EQ(rig.OutLines(), 3u);  // at 0, 1 and 2 seconds
    EXPECT_LT(rig.ui.Timer(), 2.6);  // the wait ended at once
  }
  CliRig rig;
  const std::string file = (rig.dir / "rec.dat").string();
  rig.ui.Post([&] { Interrupt(rig.app); }, 2.5);
  EXPECT_EQ(rig.Run({"record", file, "--count", "10", "--interval", "1"}), kExitOk) << rig.err.str();
  EXPECT_EQ(rig.err.str(), "Data-Recorder stopped! (2 samples)\n");
  std::ifstream in(file, std::ios::binary);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 8 + 2);  // the recorder samples at 1 and 2 seconds
}

}  // namespace
}  // namespace torix::cli
