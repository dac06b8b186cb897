// torix-cli's commands on the headless platform's system side against the
// in-process sensor: the stored connection, a refused sensor, and Ctrl+C in
// the loops. No panel is loaded: a control touched, or a pop-up or file
// dialog opened past the command line's answers, would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/monitor/recorder.h"
#include "cli/cli_run.h"
#include "cli/cli_session.h"
#include "support/file_text.h"
#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sim/model/sensor_model.h"
#include "support/odd_targets.h"

namespace torix::cli {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

struct CliRig {
  sim::SensorModel sensor;
  HeadlessPlatform ui;
  CliSession app{ui};
  std::vector<std::string> messages;  // what the session said, "title text"
  fs::path dir;
  std::ostringstream out, err;
  std::istringstream in;
  CliIo io{out, err, in,
           [this](const std::string& path) { app.answers.fileAnswer = path; },
           [this](bool yes) { app.answers.confirmAnswer = yes; }};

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
    app.answers.onMessage = [this](const std::string& title, const std::string& text) {
      messages.push_back(title + " " + text);
    };
    PrepareState(app);
  }
  ~CliRig() {
    EXPECT_TRUE(ui.UnknownControls().empty()) << "a command touched a control";
    EXPECT_TRUE(ui.Messages().empty() && ui.Confirms().empty() && ui.FileSelects().empty())
        << "a command asked past the command line's answers";
    fs::remove_all(dir);
  }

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
  ASSERT_EQ(rig.messages.size(), 1u);
  EXPECT_NE(rig.messages[0].find("Incompatible hardware detected!"), std::string::npos);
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

// record refuses a name that stands for a folder, FIFO or device, with the
// reason, and leaves it as it was; "-" records to the output.
TEST(CliCommands, RecordWritesOnlyIntoARegularFileOrTheOutput) {
  {
    CliRig rig;
    for (const testing::OddTarget& target : testing::MakeOddTargets(rig.dir)) {
      rig.err.str("");
      EXPECT_EQ(rig.Run({"record", target.path.string(), "--count", "2", "--interval", "1"}),
                kExitFailure);
      EXPECT_TRUE(target.Unchanged()) << target.path;
      EXPECT_EQ(rig.err.str(), "torix-cli: " + target.path.string() +
                                   ": not a regular file (a folder, device or pipe); - records to "
                                   "standard output\n");
    }
  }
  CliRig rig;
  EXPECT_EQ(rig.Run({"record", "-", "--count", "2", "--interval", "1"}), kExitOk) << rig.err.str();
  EXPECT_EQ(rig.OutLines(), 8u + 2u);
  EXPECT_EQ(rig.out.str().rfind("DATE:\t", 0), 0u);
  EXPECT_EQ(rig.err.str(), "Data-Recorder completed successfully! (2 samples)\n");
}

// An output that takes `lines` lines and then fails, as a pipe whose reader
// has gone does.
class ClosingOutput final : public std::streambuf {
 public:
  explicit ClosingOutput(int lines) : lines_(lines) {}

 protected:
  int_type overflow(int_type c) override {
    if (lines_ == 0) return traits_type::eof();
    if (c == '\n') --lines_;
    return c;
  }

 private:
  int lines_;
};

// A reader that stops (`| head`) ends measure and record-to-output at once,
// quietly and with success; any other failure of the output is one.
TEST(CliCommands, AnOutputThatFailsEndsMeasureAndRecordAtOnce) {
  struct Case {
    std::vector<std::string> words;
    int lines;
    int error;
    double endsBy;  // virtual seconds
    int code;
    std::string err;
  } const cases[] = {
      {{"measure", "--interval", "1"}, 2, EPIPE, 2.5, kExitOk, ""},
      {{"record", "-", "--count", "100", "--interval", "1"}, 8 + 2, EPIPE, 3.5, kExitOk, ""},
      {{"measure", "--interval", "1"}, 2, ENOSPC, 2.5, kExitFailure,
       "torix-cli: standard output cannot be written: No space left on device\n"},
  };
  for (const Case& c : cases) {
    CliRig rig;
    ClosingOutput output(c.lines);
    static_cast<std::ostream&>(rig.out).rdbuf(&output);
    rig.io.outError = [&c] { return c.error; };
    rig.ui.Post([&] { Interrupt(rig.app); }, 100.0);  // only if the command missed its end
    EXPECT_EQ(rig.Run(c.words), c.code) << c.words[0];
    EXPECT_LT(rig.ui.Timer(), c.endsBy) << c.words[0];
    EXPECT_EQ(rig.err.str(), c.err) << c.words[0];
  }
}

// Values of a parameter file that the reading skips or changes are sent (or
// compared) as the window would take them, each with a warning naming its
// line; --strict turns any warning into exit 2 with nothing sent. (diff
// takes a number too large for its field as its low 16 bits; send refuses
// it, below.)
TEST(CliCommands, ParameterFileWarningsAndStrict) {
  auto text = [](const std::string& teach) {
    return "[PARA]\r\nPower = 600\r\nTeach-Value = " + teach + "\r\nAverage = 4x\r\nPowr = 5\r\n";
  };
  auto warnings = [](const std::string& file, uint16_t average, bool cut) {
    const std::string at = "torix-cli: warning: " + file + ":";
    return (cut ? at + "3: Teach-Value = 70000: taken as 4464\n" : std::string()) + at +
           "4: Average = 4x: not a whole number, " + std::to_string(average) + " kept\n" + at +
           "5: Powr = 5: no such parameter, ignored\n";
  };
  for (const char* command : {"send", "diff"}) {
    CliRig rig;
    const std::string file = (rig.dir / "odd.ini").string();
    const bool send = command == std::string("send");
    std::ofstream(file, std::ios::binary) << text(send ? "700" : "70000");
    const ParameterSet before = rig.sensor.Config().ram;
    const std::vector<std::string> words = command == std::string("send")
                                               ? std::vector<std::string>{"send", "ram", file}
                                               : std::vector<std::string>{"diff", "ram", file};
    std::vector<std::string> strict = words;
    strict.push_back("--strict");
    EXPECT_EQ(rig.Run(strict), kExitUsage) << command;
    // A file sent goes over the sensor's set, a file compared over the start values.
    const uint16_t kept = words[0] == "send" ? before.average : ParameterSet{}.average;
    EXPECT_EQ(rig.err.str(), warnings(file, kept, !send) +
                                 "torix-cli: --strict: the parameter file had warnings; " +
                                 (words[0] == "send" ? "nothing sent" : "nothing compared") + "\n")
        << command;
    EXPECT_TRUE(rig.out.str().empty()) << command;
    EXPECT_EQ(rig.sensor.Config().ram.power, before.power) << command;
  }
  CliRig rig;
  const std::string file = (rig.dir / "odd.ini").string();
  std::ofstream(file, std::ios::binary) << text("700");
  const uint16_t average = rig.sensor.Config().ram.average;
  EXPECT_EQ(rig.Run({"send", "ram", file}), kExitOk) << rig.err.str();
  EXPECT_EQ(rig.err.str(), warnings(file, average, false));
  EXPECT_EQ(rig.sensor.Config().ram.power, 600);
  EXPECT_EQ(rig.sensor.Config().ram.teachValue, 700);
  EXPECT_EQ(rig.sensor.Config().ram.average, average);
}

// A value the window's control for its field could not hold, or one beyond
// the 1024-pixel line, stops send with one line naming file, line, key,
// value and the allowed range, and nothing goes to the sensor; --clamp
// sends what the window would have sent, with the same line.
TEST(CliCommands, SendRefusesValuesOutOfRangeUnlessClamped) {
  struct Case {
    const char* item;
    const char* range;
    uint16_t clamped;
    uint16_t ParameterSet::*field;
  };
  const Case cases[] = {
      {"Teach-Value = 70000", "1..1024", 1023, &ParameterSet::teachValue},
      {"Teach-Value = 0", "1..1024", 1, &ParameterSet::teachValue},
      {"Eval-Begin = 1500", "1..1024", 1023, &ParameterSet::evalBegin},
      {"Eval-End = 2000", "1..1024", 1024, &ParameterSet::evalEnd},
      {"Upper-Tolerance = 1100", "1..1024", 1024, &ParameterSet::upperTolerance},
      {"Trigger-Pixel = -3", "0..1024", 0, &ParameterSet::triggerPixel},
      {"Power = 1200", "0..1000", 1000, &ParameterSet::power},
      {"Exposure-Time = 900", "1400..10000 in steps of 100", 1400, &ParameterSet::exposureTime},
      {"Exposure-Time = 2345", "1400..10000 in steps of 100", 2300, &ParameterSet::exposureTime},
      {"Exposure-Time = 12000", "1400..10000 in steps of 100", 10000, &ParameterSet::exposureTime},
      {"Video-Thd-Fix = 5", "10..950", 10, &ParameterSet::videoThdFix},
      {"Analog-Mode = 9", "0..7", 0, &ParameterSet::analogMode},
      {"Eval-Mode = 7", "0..4", 4, &ParameterSet::evalMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    for (const bool clamp : {false, true}) {
      CliRig rig;
      const std::string file = (rig.dir / "edited.ini").string();
      std::ofstream(file, std::ios::binary) << "[PARA]\r\nAverage = 4\r\n" << c.item << "\r\n";
      const ParameterSet before = rig.sensor.Config().ram;
      std::vector<std::string> words{"send", "ram", file};
      if (clamp) words.push_back("--clamp");
      const std::string line = file + ":3: " + c.item + ": outside " + c.range;
      if (!clamp) {
        EXPECT_EQ(rig.Run(words), kExitUsage);
        EXPECT_EQ(rig.err.str(), "torix-cli: " + line + ", nothing sent\n");
        EXPECT_TRUE(rig.out.str().empty());
        EXPECT_EQ(rig.sensor.Config().ram.average, before.average) << "nothing sent";
        continue;
      }
      EXPECT_EQ(rig.Run(words), kExitOk) << rig.err.str();
      EXPECT_EQ(rig.err.str(), "torix-cli: warning: " + line + ", sent as " +
                                   std::to_string(c.clamped) + "\n");
      EXPECT_EQ(rig.sensor.Config().ram.*c.field, c.clamped);
      EXPECT_EQ(rig.sensor.Config().ram.average, 4);
    }
  }
}

// What the sensor holds goes back as it is, out of range or not: a backup
// of its own values is no refusal, and the fields a file leaves out are not
// repaired on their way back.
TEST(CliCommands, SendReturnsWhatTheSensorHoldsUnchanged) {
  sim::SensorConfig config;
  config.ram.exposureTime = 0;
  config.ram.power = 1200;
  config.ram.evalEnd = 0;
  config.ram.teachValue = 4000;
  CliRig rig(config);
  const std::string backup = (rig.dir / "backup.ini").string();
  std::ofstream(backup, std::ios::binary)
      << "[PARA]\r\nExposure-Time = 0\r\nPower = 1200\r\nEval-End = 0\r\nTeach-Value = 4000\r\n";
  EXPECT_EQ(rig.Run({"send", "ram", backup}), kExitOk) << rig.err.str();
  EXPECT_EQ(rig.err.str(), "");
  EXPECT_EQ(rig.out.str(), "Parameter unchanged in RAM - nothing sent!\n");

  CliRig other(config);
  const std::string edited = (other.dir / "edited.ini").string();
  std::ofstream(edited, std::ios::binary) << "[PARA]\r\nAverage = 4\r\n";
  EXPECT_EQ(other.Run({"send", "ram", edited}), kExitOk) << other.err.str();
  EXPECT_EQ(other.out.str(), "parameter: in the sensor -> to be written\nAverage: 1 -> 4\n"
                             "Transmission successful - Line Ok!\n");
  const ParameterSet& ram = other.sensor.Config().ram;
  EXPECT_EQ(ram.average, 4);
  EXPECT_EQ(ram.exposureTime, 0);
  EXPECT_EQ(ram.power, 1200);
  EXPECT_EQ(ram.evalEnd, 0);
  EXPECT_EQ(ram.teachValue, 4000);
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

namespace torix::cli {
namespace {

// A recording that fails before its first sample leaves the last recording
// as it was; the sensor answers again for the next one.
TEST(CliCommands, AFailedRecordingKeepsTheEarlierFile) {
  CliRig rig;
  const fs::path file = rig.dir / "OLD.DAT";
  std::ofstream(file, std::ios::binary) << "earlier record\r\n";
  // After the identification, before the first sample is asked for.
  rig.ui.Post([&] { rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply}; }, 0.5);
  EXPECT_EQ(rig.Run({"record", file.string(), "--count", "5", "--interval", "1"}), kExitFailure);
  EXPECT_EQ(rig.err.str(), "torix-cli: Data-Recorder error - rs232 timeout! (10.0.0.5:5000: no answer for 2 s)\n");
  EXPECT_EQ(ReadText(file), "earlier record\r\n");
}

// A video reply of fewer samples than the line has: the missing ones print
// as 0, as the window shows them, with a warning that says how many came.
TEST(CliCommands, AShortVideoReplyIsWarnedAboutAndStrictFailsIt) {
  sim::SensorConfig config;
  config.videoReplySamples = 128;
  {
    CliRig rig(config);
    EXPECT_EQ(rig.Run({"video"}), kExitOk);
    EXPECT_EQ(rig.OutLines(), 256u);
    EXPECT_EQ(rig.err.str(),
              "torix-cli: warning: the sensor sent 128 of 256 video samples; the missing ones are "
              "printed as 0\n");
    EXPECT_NE(rig.out.str().find("\n512,0,"), std::string::npos) << "sample 128 on";
  }
  {
    CliRig rig(config);
    EXPECT_EQ(rig.Run({"video", "--strict"}), kExitFailure);
    EXPECT_EQ(rig.OutLines(), 0u);
    EXPECT_EQ(rig.err.str(), "torix-cli: the sensor sent 128 of 256 video samples\n");
  }
  CliRig rig;  // a whole reply: nothing to say
  EXPECT_EQ(rig.Run({"video", "--strict"}), kExitOk);
  EXPECT_EQ(rig.err.str(), "");
}

// The window's settings file is never one of the sensor's files, named
// directly or through a link; refused before the sensor is asked.
TEST(CliCommands, TheSettingsFileIsRefusedAsEveryKindOfFile) {
  CliRig rig;
  const std::string settings = (rig.dir / "LineView.ini").string();
  const std::string before = ReadText(settings);
  fs::create_symlink(settings, rig.dir / "alias.ini");
  const std::string alias = (rig.dir / "alias.ini").string();
  const struct {
    std::vector<std::string> words;
    const char* named;
  } cases[] = {
      {{"get", "ram", "-o", settings}, "LineView.ini"},
      {{"get", "eeprom", "-o", alias}, "alias.ini"},
      {{"send", "ram", settings, "--yes"}, "LineView.ini"},
      {{"diff", "ram", alias}, "alias.ini"},
      {{"record", settings, "--count", "1", "--interval", "1"}, "LineView.ini"},
      {{"hwinfo", settings}, "LineView.ini"},
  };
  for (const auto& [words, named] : cases) {
    rig.err.str("");
    EXPECT_EQ(rig.Run(words), kExitFailure) << words[0];
    EXPECT_EQ(rig.err.str(), std::string("torix-cli: ") + named +
                                 " is the program's settings file - choose another file!\n")
        << words[0];
    EXPECT_EQ(ReadText(settings), before) << words[0];
  }
  EXPECT_EQ(rig.app.session.tcpConnected, 0) << "the sensor was not asked";
}

}  // namespace
}  // namespace torix::cli
