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
#include "protocol/commands.h"
#include "protocol/frame.h"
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

// A sensor that lost one reply to the parameter read while being identified:
// the commands that rely on its set refuse; those that read afresh or need
// no set go on.
TEST(CliCommands, CommandsRelyingOnTheSetRefuseWhenItWasNotRead) {
  const std::string refused = "torix-cli: Parameter not read from the sensor - press Get first!\n";
  struct Case {
    std::vector<std::string> words;
    int code;
  };
  const Case cases[] = {
      {{"measure", "--count", "1"}, kExitFailure},
      {{"video"}, kExitFailure},
      {{"record", "REC", "--count", "1", "--interval", "1"}, kExitFailure},
      {{"hwinfo", "HW"}, kExitFailure},
      {{"identify"}, kExitOk},
      {{"get", "ram"}, kExitOk},
      {{"teach"}, kExitOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    sim::SensorConfig config;
    config.scriptedFaults = {sim::Fault::None, sim::Fault::None, sim::Fault::None,
                             sim::Fault::None, sim::Fault::NoReply};
    CliRig rig(config);
    std::vector<std::string> words = c.words;
    for (std::string& w : words) {
      if (w == "REC" || w == "HW") w = (rig.dir / w).string();
    }
    EXPECT_EQ(rig.Run(words), c.code) << rig.err.str();
    if (c.code == kExitFailure) {
      EXPECT_EQ(rig.err.str(), refused);
      EXPECT_TRUE(rig.out.str().empty());
      EXPECT_FALSE(fs::exists(rig.dir / "REC"));
      EXPECT_FALSE(fs::exists(rig.dir / "HW"));
    }
  }
}

// A measurement reply too short for a measurement frame fails the command
// instead of printing or recording a value of 0; the lines before it stay.
TEST(CliCommands, AShortMeasurementReplyFailsMeasureAndRecord) {
  const std::vector<uint8_t> sample(12, 0);
  const auto shortReply = MakeFrame(cmd::kMeasurement, 0, sample.data(), 12);
  struct Case {
    std::vector<std::string> words;
    size_t outLines;  // lines printed before the failure
    size_t fileLines;  // lines in the record file
  };
  const Case cases[] = {
      {{"measure", "--count", "3", "--interval", "1"}, 2, 0},
      {{"record", "REC", "--count", "3", "--interval", "1"}, 0, 8 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    CliRig rig;
    std::vector<std::string> words = c.words;
    for (std::string& w : words) {
      if (w == "REC") w = (rig.dir / w).string();
    }
    // The request at 2 s is swallowed; a short reply comes in its place.
    rig.ui.Post([&] { rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply}; }, 1.5);
    rig.ui.Post([&] { rig.ui.FeedTcp(rig.app.session.tcpHandle, shortReply); }, 2.2);
    EXPECT_EQ(rig.Run(words), kExitFailure) << rig.out.str();
    EXPECT_EQ(rig.OutLines(), c.outLines);
    if (c.fileLines > 0) {
      std::ifstream in(rig.dir / "REC", std::ios::binary);
      size_t lines = 0;
      for (std::string line; std::getline(in, line);) ++lines;
      EXPECT_EQ(lines, c.fileLines);
    }
  }
}

}  // namespace
}  // namespace torix::cli
