// A failed command names what happened on the link beside the system's own
// text: on torix-cli's stderr and in the window's connection log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/cli_session.h"
#include "support/headless/headless_platform.h"
#include "sim/model/sensor_model.h"
#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

// torix-cli against a network sensor that answers `good` requests (the
// identification's and those the command makes first) and then fails the
// next one as `fault` says.
std::string CliError(const std::vector<std::string>& words, size_t good, sim::Fault fault) {
  sim::SensorConfig config;
  config.scriptedFaults.assign(good, sim::Fault::None);
  config.scriptedFaults.push_back(fault);
  sim::SensorModel sensor(config);
  HeadlessPlatform ui;
  const fs::path dir = fs::path(::testing::TempDir()) / "link_failure_cause";
  fs::create_directories(dir);
  ui.SetProgramDir(dir.string());
  std::ofstream(dir / "LineView.ini", std::ios::binary)
      << "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"10.0.0.5\"\r\nPORT NUMBER = \"5000\"\r\n";
  ui.AttachTcpSensor("10.0.0.5", 5000, sensor);
  cli::CliSession app(ui);
  std::ostringstream out, err;
  std::istringstream in;
  cli::CliIo io{out, err, in, [](const std::string&) {}, [](bool) {}};
  cli::PrepareState(app);
  cli::CliOptions options;
  EXPECT_EQ(cli::ParseCommandLine(words, &options), std::nullopt);
  EXPECT_EQ(cli::RunCommand(app, options, io), cli::kExitFailure);
  fs::remove_all(dir);
  return err.str();
}

TEST(LinkFailureCause, TorixCliNamesWhatHappenedBesideTheMessage) {
  struct Case {
    std::vector<std::string> words;
    sim::Fault fault;
    std::string expected;  // the whole of stderr, or its start when it ends in "..."
  } const cases[] = {
      {{"teach"}, sim::Fault::NoReply,
       "torix-cli: Teach-Error:Timeout TCP-Server-error! (10.0.0.5:5000: no answer for 2 s)\n"},
      {{"teach"}, sim::Fault::BadHeaderCrc,
       "torix-cli: Teach-Error:Timeout TCP-Server-error! (10.0.0.5:5000: reply header checksum wrong)\n"},
      {{"teach"}, sim::Fault::BadPayloadCrc,
       "torix-cli: Teach-Error:Timeout TCP-Server-error! (10.0.0.5:5000: reply data checksum wrong)\n"},
      {{"teach"}, sim::Fault::WrongSync,
       "torix-cli: Teach-Error:Timeout TCP-Server-error! (10.0.0.5:5000: reply starts with 0x..."},
      {{"teach"}, sim::Fault::OversizeLength,
       "torix-cli: Teach-Error:Timeout TCP-Server-error! (10.0.0.5:5000: reply length ..."},
      {{"reset"}, sim::Fault::ErrorReply2,
       "torix-cli: Reset-Error:Timeout TCP-Server-error! (10.0.0.5:5000: error reply 2 from the sensor)\n"},
      {{"get", "ram"}, sim::Fault::ErrorReply1,
       "torix-cli: Timeout TCP-Server-error! (10.0.0.5:5000: error reply 1 from the sensor)\n"},
      {{"get", "ram"}, sim::Fault::DropConnection,
       "torix-cli: Timeout TCP-Server-error! (10.0.0.5:5000: connection closed)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + std::to_string(static_cast<int>(c.fault)));
    // Echo, firmware, hardware, calibration page and parameter set; teach
    // reads the setpoint it changes first.
    const size_t good = c.words[0] == "teach" ? 6 : 5;
    const std::string err = CliError(c.words, good, c.fault);
    if (c.expected.ends_with("...")) {
      EXPECT_TRUE(err.starts_with(c.expected.substr(0, c.expected.size() - 3))) << err;
    } else {
      EXPECT_EQ(err, c.expected);
    }
  }
}

// The window keeps its status text and logs the cause beside it.
TEST(LinkFailureCause, TheConnectionLogNamesTheCauseOfAFailedGet) {
  testing::ParaRig rig;
  rig.sensor.Config().scriptedFaults = {sim::Fault::ErrorReply2};
  ASSERT_TRUE(rig.ui.Click("BTNGet"));
  EXPECT_EQ(rig.Status(), "Timeout-RS-232...");
  const std::vector<std::string> log = rig.ui.TextBoxLines("connectionLog");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().empty() ? log[log.size() - 2] : log.back(),
            "Timeout-RS-232... (COM1: error reply 2 from the sensor)");
}

}  // namespace
}  // namespace torix
