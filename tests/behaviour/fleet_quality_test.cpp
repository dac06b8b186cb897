// Reference sets and the write log on the in-process sensor: torix-cli's
// reference save and check, the window's comparison after identification,
// and the entry every write leaves (or the write a broken log stops).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/cli_session.h"
#include "connection/identification.h"
#include "calib/calib_command.h"
#include "calib/xflash_sequence.h"
#include "params/eeprom_write.h"
#include "params/threshold_store.h"
#include "params/parameter_transfer.h"
#include "params/write_log.h"
#include "support/headless/headless_platform.h"
#include "sim/model/sensor_model.h"
#include "tests/behaviour/link_rig.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

// Trailing carriage returns are dropped, so files with either line ending compare alike. A file
// that cannot be opened gives an empty vector, not an error, so callers check the size before they
// index.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// torix-cli on the headless platform, its data folder a scratch folder.
struct CliRig {
  // Declaration order matters here: app is built from ui, and io refers to the three streams and
  // to app through this, so each must come after what it uses. The stream members and the declared
  // destructor also keep a rig from being copied or moved, which would leave io pointing at the
  // old one.
  sim::SensorModel sensor;
  HeadlessPlatform ui;
  cli::CliSession app{ui};
  fs::path dir;
  std::ostringstream out, err;
  std::istringstream in;
  cli::CliIo io{out, err, in,
                [this](const std::string& path) { app.answers.fileAnswer = path; },
                [this](bool yes) { app.answers.confirmAnswer = yes; }};

  // The folder takes its name from the running test, so a rig can only be built inside a test
  // body, and two tests with the same name would share a folder. It is emptied first in case an
  // earlier run left files behind.
  CliRig() {
    dir = fs::path(::testing::TempDir()) /
          ("fleet_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ui.SetProgramDir(dir.string());
    ui.AttachTcpSensor("10.0.0.5", 5000, sensor);
    app.answers.onMessage = [](const std::string&, const std::string&) {};
    cli::PrepareState(app);
  }
  ~CliRig() { fs::remove_all(dir); }

  // Runs one command line and returns its exit code: in these tests 0 is success, 1 a refusal or
  // failure and 3 a difference found. The connection option goes in front of the words given. Both
  // output streams are emptied first, so a test sees the text of its latest run only, while app
  // and sensor keep their state from one run to the next.
  int Run(std::vector<std::string> words) {
    words.insert(words.begin(), {"--tcp", "10.0.0.5"});
    cli::CliOptions options;
    EXPECT_EQ(cli::ParseCommandLine(words, &options), std::nullopt);
    out.str("");
    err.str("");
    return cli::RunCommand(app, options, io);
  }
  std::string ParaFile(const std::string& name, const std::string& items) {
    const fs::path path = dir / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned. The items must bring their own line ends.
    std::ofstream(path) << "[PARA]\n" << items;
    return path.string();
  }
};

TEST(ReferenceCheck, SeesASensorChangedBehindTheProgramsBack) {
  CliRig rig;
  const std::string refs = (rig.dir / "refs").string();
  const std::string expectedPath = refs + "/1234.ini";

  // No reference yet: exit 1, saying where it looked.
  EXPECT_EQ(rig.Run({"check", "--references", refs}), 1);
  EXPECT_NE(rig.err.str().find(expectedPath), std::string::npos) << rig.err.str();

  ASSERT_EQ(rig.Run({"reference", "save", "--references", refs}), 0);
  const std::vector<std::string> file = Lines(expectedPath);
  // Opened by the lines every parameter file of the program names its sensor with.
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file[0], "; sensor: serial number 1234, firmware TORIX-CAM.V4.02 17.03.2016 SIM, type 356121");
  // The time and the build text change from run to run, so only the shape of this line is checked.
  EXPECT_TRUE(std::regex_match(
      file[1], std::regex(R"(; written \d{4}-\d\d-\d\d \d\d:\d\d:\d\d by TORIX-LineView V4\.0 \(Build: .*\))")))
      << file[1];
  EXPECT_EQ(file[2], "[PARA]");

  EXPECT_EQ(rig.Run({"check", "--references", refs}), 0);

  // Someone changes the sensor without this program: RAM here, EEPROM there.
  rig.sensor.Config().ram.average = 4;
  rig.sensor.Config().eeprom.power = 900;
  // These copies are taken after the changes above, so the comparison further down shows what the
  // check itself did to the sensor.
  const ParameterSet ramBefore = rig.sensor.Config().ram;
  const ParameterSet eepromBefore = rig.sensor.Config().eeprom;
  EXPECT_EQ(rig.Run({"check", "--references", refs}), 3);
  // Only keys that differ somewhere get a row. Power 1000 1000 900 means that RAM still agrees
  // with the reference and EEPROM alone departs from it; for Average it is the other way round.
  EXPECT_EQ(rig.out.str(), "key reference ram eeprom\nPower 1000 1000 900\nAverage 1 4 1\n");
  EXPECT_EQ(rig.Run({"check", "--json", "--references", refs}), 3);
  EXPECT_EQ(rig.out.str(),
            "{\"status\":\"differs\",\"reference\":\"" + expectedPath +
                "\",\"fields\":[{\"key\":\"Power\",\"reference\":1000,\"ram\":1000,\"eeprom\":900},"
                "{\"key\":\"Average\",\"reference\":1,\"ram\":4,\"eeprom\":1}]}\n");
  // The check only reads: the changed sensor stays as it was found.
  EXPECT_EQ(EncodeParameterSet(rig.sensor.Config().ram), EncodeParameterSet(ramBefore));
  EXPECT_EQ(EncodeParameterSet(rig.sensor.Config().eeprom), EncodeParameterSet(eepromBefore));

  // Saving from RAM takes the changed RAM set as the new reference.
  ASSERT_EQ(rig.Run({"reference", "save", "ram", "--references", refs}), 0);
  // It still differs, now through EEPROM alone: the new reference has Average 4 and Power 1000
  // from RAM, while EEPROM holds 1 and 900.
  EXPECT_EQ(rig.Run({"check", "--json", "--references", refs}), 3);
  EXPECT_EQ(rig.out.str(),
            "{\"status\":\"differs\",\"reference\":\"" + expectedPath +
                "\",\"fields\":[{\"key\":\"Power\",\"reference\":1000,\"ram\":1000,\"eeprom\":900},"
                "{\"key\":\"Average\",\"reference\":4,\"ram\":4,\"eeprom\":1}]}\n");
}

TEST(WriteLog, EveryWriteIsEnteredWithWhatTheSensorHeldBefore) {
  CliRig rig;
  const fs::path log = rig.dir / "audit.jsonl";
  const std::string logArg = log.string();
  const std::string file = rig.ParaFile("set.ini", "Average = 4\nPower = 900\n");
  // The cases run in order on one sensor. The EEPROM send expects the old values 1000 and 1
  // although the RAM send before it has already written 900 and 4 to RAM, so the old values must
  // come from the memory being written. The teach fields stop before the new value, which is left
  // open.
  struct Case {
    std::vector<std::string> words;
    std::string target;
    std::string fields;
  } cases[] = {
      {{"send", "ram", file}, "ram",
       R"([{"key":"Power","old":1000,"new":900},{"key":"Average","old":1,"new":4}])"},
      {{"send", "eeprom", file, "--yes"}, "eeprom",
       R"([{"key":"Power","old":1000,"new":900},{"key":"Average","old":1,"new":4}])"},
      {{"teach"}, "command", R"([{"key":"Teach-Value","old":512,"new":)"},
  };
  size_t entries = 0;
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--write-log", logArg});
    ASSERT_EQ(rig.Run(words), 0) << c.target << ": " << rig.err.str();
    const std::vector<std::string> lines = Lines(log);
    // The log is appended to: each write adds exactly one line and the earlier ones stay, so the
    // newest entry is the last.
    ASSERT_EQ(lines.size(), ++entries) << c.target;
    const std::string& line = lines.back();
    // The raw string needs its own delimiter because the pattern contains a closing parenthesis
    // followed by a quote, which would end a plain one. The first group catches the target, the
    // second everything between the fields key and the result.
    const std::regex head(
        R"re(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","host":"[^"]*","user":"[^"]+","program":"torix-cli","version":"V4\.0","serial":1234,"firmware":"TORIX-CAM\.V4\.02 17\.03\.2016 SIM","target":"(\w+)","fields":(.*),"result":"ok"\})re");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, head)) << line;
    EXPECT_EQ(m[1].str(), c.target);
    // A search from the end that may only match at position 0 is a prefix test, which lets the
    // teach entry go on after its open value.
    EXPECT_EQ(m[2].str().rfind(c.fields, 0), 0u) << m[2].str();
  }
  // Without --write-log the entries go to the data folder.
  ASSERT_EQ(rig.Run({"teach"}), 0);
  EXPECT_EQ(Lines(rig.dir / kWriteLogFileName).size(), 1u);
}

TEST(WriteLog, ALogThatCannotBeWrittenStopsTheWrite) {
  CliRig rig;
  fs::create_directories(rig.dir / "a-folder");
  const std::string file = rig.ParaFile("set.ini", "Average = 4\n");
  // Two ways to fail on opening: the path is itself a folder, or its parent folder does not exist.
  const std::string unwritable[] = {(rig.dir / "a-folder").string(),
                                    (rig.dir / "no-such-folder" / "log.jsonl").string()};
  for (const std::string& log : unwritable) {
    // The first element spells out its type because the list's element type is deduced from it;
    // the braces after it could not supply one.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"send", "ram", file}, {"send", "eeprom", file, "--yes"}, {"teach"}}) {
      std::vector<std::string> w = words;
      w.insert(w.end(), {"--write-log", log});
      EXPECT_EQ(rig.Run(w), 1) << words[0];
      EXPECT_NE(rig.err.str().find("Write log " + log + " cannot be written"), std::string::npos)
          << rig.err.str();
      EXPECT_EQ(rig.out.str(), "") << "no change listed for a write that cannot go out";
    }
  }
  // The window asks nothing before it refuses.
  testing::LinkRig window;
  const WriteLog broken(unwritable[0], "TORIX-LineView");
  window.OpenSerial();
  ASSERT_EQ(IdentifySensor(window.app).error(), IdentifyError::None);
  // The app gets a plain pointer and the test keeps the log object, which must therefore outlive
  // every write made through the app.
  window.app.writeLog = &broken;
  window.app.params.set.average = 4;
  // The call does return a value, and that value is false: the refusal is reported as nothing
  // sent, not as a link error.
  EXPECT_FALSE(SendParaToTarget(window.app, kTargetEeprom).value());
  EXPECT_TRUE(window.ui.Confirms().empty());
  EXPECT_EQ(window.Status().rfind("Write log " + unwritable[0] + " cannot be written", 0), 0u)
      << window.Status();
  EXPECT_EQ(window.sensor.Config().eeprom.average, 1);
  // Nothing reached the sensor.
  EXPECT_EQ(rig.sensor.Config().ram.average, 1);
  EXPECT_EQ(rig.sensor.Config().eeprom.average, 1);
  EXPECT_EQ(rig.sensor.Config().ram.teachValue, 512);
}

// The writes the window makes beside the parameter set: the threshold store,
// the slope save and the calibration header, each with what it changed.
TEST(WriteLog, TheWindowsOtherWritesAreEnteredToo) {
  testing::LinkRig rig;
  const fs::path log = rig.dir / "audit.jsonl";
  const WriteLog writeLog(log.string(), "TORIX-LineView");
  rig.OpenSerial();
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  rig.app.writeLog = &writeLog;
  // Each slope differs from the 2048000 (125 * 16384) held before, so both writes have a change to
  // log: 100 * 16384 = 1638400 for the header, 110 * 16384 = 1802240 for the slope save.
  XflashHeader header{rig.app.calib.record, 100.0};
  header.record.umSlope = 100 * 16384;
  rig.app.params.set.umSlope = 110 * 16384;
  // The writes run in this order on one sensor, yet each old value is that of its own target. The
  // EEPROM threshold starts from 70 after RAM went to 55, and the header's old slope is still
  // 2048000 after the slope save logged 1802240.
  const struct {
    const char* what;
    std::function<bool()> write;
    std::string tail;  // the entry from its target on
  } cases[] = {
      {"threshold to RAM", [&] { return StoreThresholdRam(rig.app, 55).ok(); },
       R"("target":"ram","fields":[{"key":"Video-Thd-Auto","old":70,"new":55}],"result":"ok"})"},
      {"threshold to EEPROM", [&] { return StoreThresholdEeprom(rig.app, 60).ok(); },
       R"("target":"eeprom","fields":[{"key":"Video-Thd-Auto","old":70,"new":60}],"result":"ok"})"},
      {"slope save", [&] { return SendCalibCommand(rig.app, kCalibSave).ok(); },
       R"("target":"command","fields":[{"key":"um-Slope","old":2048000,"new":1802240}],"result":"ok"})"},
      {"calibration header", [&] { return WriteXflash(rig.app, &header, false).ok(); },
       R"("target":"xflash","fields":[{"key":"um-Slope","old":2048000,"new":1638400}],"result":"ok"})"},
  };
  size_t entries = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(c.write()) << c.what << ": " << rig.app.session.statusText;
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), ++entries) << c.what;
    // Only the end is compared, since an entry opens with parts that vary, such as its time and
    // host.
    EXPECT_TRUE(lines.back().ends_with(c.tail)) << c.what << ": " << lines.back();
  }
  // Starting and stopping the calibration switch a mode and change nothing kept.
  ASSERT_TRUE(SendCalibCommand(rig.app, kCalibStart).ok());
  ASSERT_TRUE(SendCalibCommand(rig.app, kCalibStop).ok());
  EXPECT_EQ(Lines(log).size(), entries);
}

TEST(WriteLog, AFailedWriteIsEnteredWithItsFailureText) {
  testing::LinkRig rig;
  const fs::path log = rig.dir / "audit.jsonl";
  const WriteLog writeLog(log.string(), "TORIX-LineView");
  rig.OpenSerial();
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  rig.app.writeLog = &writeLog;
  rig.app.params.set.average = 4;
  // The read of what the sensor holds passes; the write gets no answer.
  rig.sensor.Config().scriptedFaults = {sim::Fault::None, sim::Fault::NoReply};
  EXPECT_FALSE(SendParaFrame(rig.app, kTargetRam));
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 1u);
  // The entry keeps the intended change even though it failed, and the failure text stands where a
  // good write has ok. Average is the only field because nothing else was changed.
  EXPECT_NE(lines[0].find(R"("fields":[{"key":"Average","old":1,"new":4}],"result":"Transmission error [SEND]!"})"),
            std::string::npos)
      << lines[0];
}

// The whole line must match, not a part of it. The log is copied once so that begin and end belong
// to the same vector.
bool LogHas(testing::LinkRig& rig, const std::string& line) {
  const std::vector<std::string> log = rig.Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// The window compares each sensor it identifies with its reference and only
// says so; a sensor without a reference is identified as before.
TEST(ReferenceGuard, TheWindowSaysWhetherTheSensorMatchesItsReference) {
  constexpr uint32_t kOrange = 0xFF8000;
  testing::LinkRig rig;
  const fs::path refs = rig.dir / "refs";
  fs::create_directories(refs);
  rig.app.referencesDir = refs.string();
  rig.OpenSerial();

  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");

  // The file is found by the serial number in its name. It lists just two keys, and the keys it
  // leaves out do not count as differences.
  std::ofstream(refs / "1234.ini") << "; serial: 1234\n[PARA]\nPower = 1000\nAverage = 1\n";
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  EXPECT_EQ(rig.Status(), "Serial-No:1234 matches its reference");
  EXPECT_TRUE(LogHas(rig, "Serial-No:1234 matches its reference"));
  EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor), 0x000000);

  rig.sensor.Config().ram.average = 4;
  rig.sensor.Config().eeprom.power = 900;
  const ParameterSet ramBefore = rig.sensor.Config().ram;
  // A mismatch is no identification error: the call still returns None, and only the status text,
  // the log and the colour tell of it.
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  // One line covers both memories: Power differs in EEPROM and Average in RAM, and the text does
  // not say which is which.
  EXPECT_EQ(rig.Status(), "Serial-No:1234 differs from its reference in Power, Average");
  EXPECT_TRUE(LogHas(rig, "Serial-No:1234 differs from its reference in Power, Average"));
  for (const char* text : {"statusLine", "connectionLog"}) {
    EXPECT_EQ(rig.ui.GetCtrlAttr(text, Attr::TextColor), kOrange) << text;
  }
  EXPECT_EQ(EncodeParameterSet(rig.sensor.Config().ram), EncodeParameterSet(ramBefore));
  EXPECT_EQ(rig.sensor.Config().eeprom.power, 900);
}

}  // namespace
}  // namespace torix
