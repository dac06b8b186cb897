// Teach, reset, threshold store, the calibration commands and slopes, the
// calibration file and the hardware info file on a sensor session alone: no
// panel loaded, no callback bound, a recording observer in place of the
// window. A control touched, a pop-up or a file dialog opened would show.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calib/calib_command.h"
#include "calib/calib_file.h"
#include "calib/calib_procedure.h"
#include "calib/hw_defines.h"
#include "calib/hw_info_file.h"
#include "params/eeprom_write.h"
#include "params/parameter_transfer.h"
#include "params/set_threshold.h"
#include "params/teach_reset.h"
#include "params/threshold_store.h"
#include "support/headless/headless_platform.h"
#include "platform/ini_file.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"
#include "sim/model/sensor_model.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

// Drives teach, reset, threshold, parameter and calibration calls on a session whose far end is a
// simulated sensor. Most tests follow one path: build a rig with an open link, plant marker values
// in the session or the sensor, queue faults for the coming replies, make the call, then compare
// result, frames sent, session state and observer log. The log is one ordered list shared by the
// three observer roles, so it proves sequence as well as content. The rig must be made inside a
// running test, because it takes its scratch directory from the test's name, and its destructor
// adds checks of its own.
constexpr const char* kAddress = "10.0.0.5";
constexpr unsigned kPort = 5000;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Everything the session tells its face, in order, as short lines.
struct Recorder final : StatusObserver, ParameterObserver, CalibObserver {
  // One list serves status, parameter and calibration calls alike, so the order between the three
  // kinds can be compared too.
  std::vector<std::string> log;
  std::string calibFile;   // what the user picks; empty: nothing
  std::string hwInfoFile;  // likewise
  bool answer = false;     // to every question

  void StatusChanged(const std::string& text) override { log.push_back("status " + text); }
  // Only the title is logged, so the wording of the question can change without touching the
  // expected logs. The default answer is no.
  bool Confirm(const std::string& title, const std::string&) override {
    log.push_back("confirm " + title);
    return answer;
  }
  void SetpointTaught(uint16_t teachValue, double teachMm) override {
    log.push_back("taught " + std::to_string(teachValue) + " = " + Number(teachMm) + " mm");
  }
  void StoredThresholdCurveRead() override { log.push_back("curve read"); }
  void NewSlopeChanged(double slope) override { log.push_back("new slope " + Number(slope)); }
  void SlopeInUseChanged(double slope) override { log.push_back("slope in use " + Number(slope)); }
  void CalibRecordChanged(const CalibrationRecord& record, double slopeShown) override {
    log.push_back("record " + std::to_string(record.serialNo) + " slope " + Number(slopeShown));
  }
  void CalibFileLoaded(bool loaded) override { log.push_back(loaded ? "file loaded" : "no file"); }
  void HwDescriptionLineChanged(int line, const std::string& text) override {
    log.push_back("line " + std::to_string(line) + " " + text);
  }
  bool ChooseCalibFile(std::string* path) override { return Choose("calib", calibFile, path); }
  bool ChooseHwInfoFile(std::string* path) override { return Choose("hw info", hwInfoFile, path); }

 private:
  // The attempt is logged before the answer is decided, so a cancelled choice shows up as well. On
  // a cancel the caller's path is not written.
  bool Choose(const char* what, const std::string& file, std::string* path) {
    log.push_back(std::string("choose ") + what);
    if (file.empty()) return false;
    *path = file;
    return true;
  }
};

struct SessionRig {
  // Declared before the platform that gets attached to it: members are destroyed in reverse order,
  // so the sensor outlives the platform and the session.
  sim::SensorModel sensor;
  HeadlessPlatform platform;
  SensorSession session{platform};
  Recorder seen;
  std::filesystem::path dir;

  explicit SessionRig(bool tcp = false) {
    // Loops that build one rig per case get the same directory each time. That works because the
    // rigs live one after another and each destructor removes the directory, so no file is carried
    // into the next case.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    // The same sensor sits behind both transports, so one test body can run over either. Only the
    // one chosen below is opened.
    platform.AttachSerialSensor(1, sensor);
    platform.AttachTcpSensor(kAddress, kPort, sensor);
    session.observers.status = &seen;
    session.observers.params = &seen;
    session.observers.calib = &seen;
    LinkSession& s = session.session;
    if (tcp) {
      s.transportKind = kTcp;
      s.serverAddress = kAddress;
      s.tcpPort = kPort;
      unsigned handle = 0;
      // Any result from 0 up counts as connected. EXPECT is used because the ASSERT macros contain
      // a return with a value that a constructor cannot have.
      EXPECT_GE(session.link.Tcp().Connect(kTcpConnectTimeoutMs, &handle), 0);
      s.tcpHandle = handle;
      s.tcpConnected = 1;
    } else {
      s.transportKind = kRs232;
      s.comPort = 1;
      EXPECT_EQ(session.link.Serial().Open(1, cmd::BaudRate(4)), 0);
      s.serialOpen = 1;
    }
  }
  // These checks run at the end of every test that builds a rig, so a call that reaches for the
  // window directly fails even where the test body does not look for it.
  ~SessionRig() {
    EXPECT_TRUE(platform.UnknownControls().empty()) << "the session touched a control";
    EXPECT_TRUE(platform.Confirms().empty()) << "the session asked past its observer";
    EXPECT_TRUE(platform.FileSelects().empty()) << "the session chose a file past its observer";
    std::filesystem::remove_all(dir);
  }
  // The session's observer pointers aim at this rig's own recorder, so a copy would go on
  // reporting into the original.
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  // Every frame sent: {command, parameter word}.
  std::vector<std::pair<int, int>> Sent() {
    // Each transport keeps its own list of writes. A test that switched transport halfway would
    // see only the frames of the current one.
    const auto& writes = session.session.transportKind == kTcp
                             ? platform.Tcp(session.session.tcpHandle)->writes
                             : platform.Serial(1).writes;
    std::vector<std::pair<int, int>> sent;
    // The word travels low byte first: 55 goes out as 55, 0 and comes back as 55 | 0 << 8 = 55.
    // The shift binds tighter than the OR, so no brackets are needed.
    for (const auto& f : writes) sent.emplace_back(f[1], f[2] | f[3] << 8);
    return sent;
  }
  std::string File(const char* name) const { return (dir / name).string(); }
};

TEST(ParamsSession, SingleCommandsSendTheirFrameAndTellTheObserver) {
  // Seven commands over two transports with three kinds of reply give 42 runs, each on a fresh rig
  // so that no fault or log line leaks into the next.
  struct Case {
    const char* name;
    std::function<LinkResult(SensorSession&)> run;
    std::pair<int, int> frame;
    const char* ok;
    const char* failRs232;
    const char* failTcp;
  };
  // The failure texts are shared within groups: both threshold commands use one pair, and the
  // three calibration commands report with the same "Reset-Error" pair as the reset.
  const Case cases[] = {
      {"teach", TeachSetpoint, {cmd::kTeach, 0}, "TEACH new setpoint value ... -> Ok!",
       "Teach-Error:Timeout RS232-Line!", "Teach-Error:Timeout TCP-Server-error!"},
      {"reset", ResetOutputs, {cmd::kResetOutputs, 0}, "RESET analog/digital output ... -> Ok!",
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!"},
      {"threshold to RAM", [](SensorSession& s) { return StoreThresholdRam(s, 55); },
       {cmd::kThresholdToRam, 55}, "SAVE video-threshold to RAM ... -> Ok!",
       "VTHD-Write-Error:Timeout RS232-Line!", "VTHD-Write-Error:Timeout TCP-Server-error!"},
      {"threshold to EEPROM", [](SensorSession& s) { return StoreThresholdEeprom(s, 55); },
       {cmd::kThresholdToEeprom, 55}, "SAVE video-threshold to EEPROM ... -> Ok!",
       "VTHD-Write-Error:Timeout RS232-Line!", "VTHD-Write-Error:Timeout TCP-Server-error!"},
      {"calibration start", [](SensorSession& s) { return SendCalibCommand(s, kCalibStart); },
       {cmd::kCalibration, kCalibStart}, "START calibration ... -> Ok!",
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!"},
      {"calibration save", [](SensorSession& s) { return SendCalibCommand(s, kCalibSave); },
       {cmd::kCalibration, kCalibSave}, "SAVE calibration ... -> Ok!",
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!"},
      {"calibration stop", [](SensorSession& s) { return SendCalibCommand(s, kCalibStop); },
       {cmd::kCalibration, kCalibStop}, "STOP calibration ... -> Ok!",
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!"},
  };
  for (const Case& c : cases) {
    for (const bool tcp : {false, true}) {
      for (const sim::Fault fault : {sim::Fault::None, sim::Fault::NoReply, sim::Fault::ErrorReply1}) {
        SCOPED_TRACE(::testing::Message() << c.name << (tcp ? " tcp" : " rs232") << " fault "
                                          << static_cast<int>(fault));
        SessionRig rig(tcp);
        // The slope is held in units of 1/16384 µm: 2048000 / 16384 = 125. That is 0.125 mm per
        // pixel, the factor used for the expected teach position below.
        rig.session.params.set.umSlope = 2048000;  // 125 µm per pixel
        // A marker: it must still be 77 after a failed command, and a successful teach must
        // replace it with the value the sensor sent.
        rig.session.params.set.teachValue = 77;
        // Queued after the link is open and before the command, so it meets the command's own
        // reply. Fault::None takes a place in the queue like the others.
        rig.sensor.Config().scriptedFaults.push_back(fault);

        const LinkResult result = c.run(rig.session);
        // Stops here when nothing was sent, since back() on an empty vector is undefined.
        ASSERT_FALSE(rig.Sent().empty());
        EXPECT_EQ(rig.Sent().back(), c.frame);
        std::vector<std::string> expected;
        if (fault == sim::Fault::None) {
          EXPECT_TRUE(result.ok()) << LinkErrorName(result.error());
          if (c.frame.first == cmd::kTeach) {
            // The expected value is taken from the reply still lying in the payload, not fixed in
            // the test, so it follows whatever the simulated sensor measures.
            const uint16_t taught = ReadU16(rig.session.session.Payload());
            EXPECT_EQ(rig.session.params.set.teachValue, taught);
            // The setpoint is announced before the status line, so it has to be pushed first.
            expected.push_back("taught " + std::to_string(taught) + " = " +
                               Number(taught * 0.125) + " mm");
          }
          expected.push_back(std::string("status ") + c.ok);
        } else {
          EXPECT_FALSE(result.ok());
          EXPECT_EQ(rig.session.params.set.teachValue, 77);
          // An error reply ends in the same text as silence; only the transport changes the
          // wording.
          expected.push_back(std::string("status ") + (tcp ? c.failTcp : c.failRs232));
        }
        EXPECT_EQ(rig.seen.log, expected);
        // substr(7) cuts off the recorder's "status " prefix, seven characters. The last expected
        // line is a status line in every case, so the session's text can be compared with it.
        EXPECT_EQ(rig.session.session.statusText, expected.back().substr(7));
      }
    }
  }
}

TEST(ParamsSession, ReadHeldParaSetLeavesTheProgramsSetAlone) {
  struct Case {
    int32_t target;
    int command;
  } const cases[] = {{kTargetRam, cmd::kReadRam}, {kTargetEeprom, cmd::kReadEeprom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SessionRig rig;
    // Three different powers tell the sources apart: 111 can only come from the sensor's RAM, 222
    // from its EEPROM and 333 from the program's own set.
    rig.sensor.Config().ram.power = 111;
    rig.sensor.Config().eeprom.power = 222;
    rig.session.params.set.power = 333;
    ParameterSet held;
    ASSERT_TRUE(ReadHeldParaSet(rig.session, c.target, &held).ok());
    EXPECT_EQ(rig.Sent().back(), (std::pair{c.command, 0}));
    EXPECT_EQ(held.power, c.target == kTargetRam ? 111 : 222);
    EXPECT_EQ(rig.session.params.set.power, 333);

    // A silent sensor leaves what was held untouched.
    rig.sensor.Config().scriptedFaults.push_back(sim::Fault::NoReply);
    // Overwrites the value of the successful read, so that the check after the timeout cannot pass
    // on a set that was read again.
    held.power = 1;
    EXPECT_EQ(ReadHeldParaSet(rig.session, c.target, &held).error(), LinkError::Timeout);
    EXPECT_EQ(held.power, 1);
    EXPECT_TRUE(rig.seen.log.empty());  // the caller says what went wrong
  }
}

// A face that shows nothing still works with the set as the window shows
// it: repaired by the time the face hears of it. What the sensor itself
// holds is kept where it is needed as held.
TEST(ParamsSession, AReadSetArrivesRepaired) {
  struct Arrivals final : ParameterObserver {
    const SensorSession* session = nullptr;
    std::vector<ParameterSet> sets;
    // Copies the set at the moment of the call. Looking at it only after the receive had returned
    // would not show whether the repair came before the notification.
    void ParameterSetArrived() override { sets.push_back(session->params.set); }
  };
  SessionRig rig;
  Arrivals arrivals;
  arrivals.session = &rig.session;
  // Takes the recorder's place for parameter events only; status lines still go to rig.seen, which
  // the last check relies on.
  rig.session.observers.params = &arrivals;
  // The upper bound for evalEnd: the 5000 planted below must come back as 1024.
  rig.session.identity.hw.pixelCount = 1024;
  ParameterSet& held = rig.sensor.Config().ram;
  // Each field gets a value the repair has to change. The tolerance 0 is raised to 1 and the fixed
  // threshold 3 to 10, while the unknown modes 7 and 9 fall back to 0.
  held.upperTolerance = 0;
  held.evalEnd = 5000;
  held.videoThdMode = 7;
  held.videoThdFix = 3;
  held.rs232Mode = 9;
  ASSERT_TRUE(ReceiveParaFrame(rig.session, kTargetRam).ok());
  ASSERT_EQ(arrivals.sets.size(), 1u);
  const ParameterSet& arrived = arrivals.sets[0];
  EXPECT_EQ(arrived.upperTolerance, 1);
  EXPECT_EQ(arrived.evalEnd, 1024);
  EXPECT_EQ(arrived.videoThdMode, 0);
  EXPECT_EQ(arrived.videoThdFix, 10);
  EXPECT_EQ(arrived.rs232Mode, 0);
  // The mode as the sensor sent it is kept beside the repaired set, so 9 survives here although
  // the set now says 0.
  EXPECT_EQ(rig.session.params.sensorRs232Mode, 9);
  EXPECT_EQ(rig.seen.log.back(), "status Parameter-frame received! - Line Ok!");
}

// The threshold a face without threshold controls publishes: the set's mode
// decides; the fixed line follows the set's level.
TEST(ParamsSession, TheSetsModeChoosesTheThreshold) {
  // The level is the given percentage of 1024 with the fraction cut off: 40 % is 409.6 and gives
  // 409, 10 % is 102.4 and gives 102. The stored case has no level to check, so its 0 is unused.
  struct Case {
    uint16_t mode, fixedLevel;
    bool stored;
    int16_t level;
  } const cases[] = {{0, 40, false, 409}, {0, 10, false, 102}, {1, 40, true, 0}};
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: mode 1 with level 40 prints as
    // 1040.
    SCOPED_TRACE(c.mode * 1000 + c.fixedLevel);
    ParameterState params;
    // The two tables start with different fillers, so a fixed line that was not recalculated would
    // still show 1 instead of the level.
    params.storedThdCurve.fill(7);
    params.fixedThdLine.fill(1);
    params.set.videoThdMode = c.mode;
    params.set.videoThdFix = c.fixedLevel;
    const SampleTable& threshold = ThresholdOfSet(params, 1024);
    if (c.stored) {
      // Addresses are compared, not contents: the call returns a reference to a table inside
      // params, which is therefore valid only as long as params is.
      EXPECT_EQ(&threshold, &params.storedThdCurve);
    } else {
      EXPECT_EQ(&threshold, &params.fixedThdLine);
      // First and last sample together show that the level was written along the whole line.
      EXPECT_EQ(threshold.front(), c.level);
      EXPECT_EQ(threshold.back(), c.level);
    }
  }
}

TEST(ParamsSession, SendGoesToRamAtOnceAndToEepromOnlyConfirmed) {
  const std::string sent = "status Transmission successful - Line Ok!";
  struct Case {
    const char* name;
    int32_t target;
    bool setRead;
    bool changed;  // the program's set differs from the sensor's EEPROM
    bool answer;
    sim::Fault fault;
    // Three outcomes fold into two here: a link error and a successful result holding false both
    // count as not done. The log tells them apart.
    bool done;  // false: nothing sent, or the link failed
    std::vector<std::pair<int, int>> frames;
    std::vector<std::string> log;
  };
  // The cases follow the order of the guards for EEPROM. A set never read stops everything before
  // a frame goes out; then the EEPROM is read, an equal set ends the call without a question, and
  // only a yes leads to the write. RAM passes without a question, which is why its answer can be
  // false.
  const Case cases[] = {
      {"RAM at once", kTargetRam, true, true, false, sim::Fault::None, true,
       {{cmd::kWriteRam, 0}}, {sent}},
      {"EEPROM confirmed", kTargetEeprom, true, true, true, sim::Fault::None, true,
       {{cmd::kReadEeprom, 0}, {cmd::kWriteEeprom, 0}}, {"confirm ATTENTION!", sent}},
      {"EEPROM declined", kTargetEeprom, true, true, false, sim::Fault::None, false,
       {{cmd::kReadEeprom, 0}}, {"confirm ATTENTION!", "status Parameter not sent to EEPROM!"}},
      {"EEPROM holds the set", kTargetEeprom, true, false, true, sim::Fault::None, false,
       {{cmd::kReadEeprom, 0}}, {"status Parameter unchanged in EEPROM - nothing sent!"}},
      {"EEPROM unreadable", kTargetEeprom, true, true, true, sim::Fault::NoReply, false,
       {{cmd::kReadEeprom, 0}}, {"status Transmission error [SEND]!"}},
      {"set never read", kTargetEeprom, false, true, true, sim::Fault::None, false, {},
       {"status Parameter not read from the sensor - press Get first!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    // A copy, not a reference, because the confirmed case changes the sensor's EEPROM and the old
    // power is still needed for the other cases.
    const ParameterSet before = rig.sensor.Config().eeprom;
    rig.session.params.sensorSetRead = c.setRead;
    rig.session.params.set = before;
    // Picks 500, or 600 if the sensor already holds 500, so that the sets differ whatever the
    // simulated default is.
    if (c.changed) rig.session.params.set.power = static_cast<uint16_t>(before.power == 500 ? 600 : 500);
    rig.seen.answer = c.answer;
    // The fault hits the first exchange. For the EEPROM target that is the read before the
    // comparison, so nothing gets as far as the question.
    rig.sensor.Config().scriptedFaults.push_back(c.fault);

    const Result<bool> result = SendParaToTarget(rig.session, c.target);
    EXPECT_EQ(result.ok() && result.value(), c.done);
    // The whole list is compared, so an extra frame, a repeated one or a write ahead of the read
    // would fail.
    EXPECT_EQ(rig.Sent(), c.frames);
    EXPECT_EQ(rig.seen.log, c.log);
    const bool eepromWritten = c.done && c.target == kTargetEeprom;
    EXPECT_EQ(rig.sensor.Config().eeprom.power,
              eepromWritten ? rig.session.params.set.power : before.power);
  }
}

TEST(ParamsSession, ThresholdStoreShowsTheCurveTheSensorMade) {
  struct Case {
    const char* name;
    int32_t target;
    sim::Fault readBack;
    int command;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"RAM", kTargetRam, sim::Fault::None, cmd::kThresholdToRam,
       {"status SAVE video-threshold to RAM ... -> Ok!", "curve read"}},
      {"EEPROM", kTargetEeprom, sim::Fault::None, cmd::kThresholdToEeprom,
       {"status SAVE video-threshold to EEPROM ... -> Ok!", "curve read"}},
      {"read-back lost", kTargetRam, sim::Fault::NoReply, cmd::kThresholdToRam,
       {"status SAVE video-threshold to RAM ... -> Ok!", "status Timeout RS232-Line!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    ParameterState& p = rig.session.params;
    p.scaledThdCurve.fill(77);  // what the slider previewed last
    // Two exchanges, two entries: the store command succeeds, and the second entry decides the
    // fate of the curve's read-back.
    rig.sensor.Config().scriptedFaults = {sim::Fault::None, c.readBack};
    const double start = rig.platform.Timer();

    StoreThresholdProcedure(rig.session, 55, c.target);
    EXPECT_EQ(rig.Sent(), (std::vector<std::pair<int, int>>{{c.command, 55}, {cmd::kVideo, 1}}));
    // Measured on the platform's own timer: at least 0.2 s must pass in the call, or the curve
    // could be fetched before the sensor has finished it.
    EXPECT_GE(rig.platform.Timer() - start, 0.2);  // the sensor's time to make the curve
    // Holds in the lost read-back case as well, since the sensor had already accepted the new
    // threshold by then.
    EXPECT_EQ(p.set.videoThdAuto, 55);
    EXPECT_EQ(rig.seen.log, c.log);
    // The store's outcome stays the message unless the read-back failed.
    const bool readBack = c.readBack == sim::Fault::None;
    EXPECT_EQ(rig.session.session.statusText, (readBack ? c.log.front() : c.log.back()).substr(7));
    if (readBack) {
      EXPECT_EQ(p.autoThdCurve, rig.sensor.StoredCurve(c.target == kTargetEeprom));
      // Rules out that the preview, 77 in each sample, was shown in place of the curve read from
      // the sensor.
      EXPECT_NE(p.autoThdCurve, p.scaledThdCurve);
    } else {
      // Without a read-back the preview is the best curve there is, so it is taken over as the
      // automatic curve.
      EXPECT_EQ(p.autoThdCurve, p.scaledThdCurve);
    }
  }
}

TEST(ParamsSession, HardwareInfoFileAsksForItsPlaceAfterTheBlockCame) {
  struct Case {
    const char* name;
    bool setRead;
    sim::Fault fault;
    bool chooseFile;
    bool written;
    std::vector<std::string> log;  // "<file>" stands for the chosen path
  };
  const Case cases[] = {
      {"set never read", false, sim::Fault::None, true, false,
       {"status Parameter not read from the sensor - press Get first!"}},
      {"sensor silent", true, sim::Fault::NoReply, true, false,
       {"status Transmission error [GENERATE HW-INFO-FILE]!"}},
      {"no file chosen", true, sim::Fault::None, false, false,
       {"choose hw info", "status Hardware info file not written - no file chosen!"}},
      {"written", true, sim::Fault::None, true, true,
       {"choose hw info", "status Transmission [HW-INFO-FILE] successful! Written to <file>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    const std::string path = rig.File("info.ini");
    rig.session.params.sensorSetRead = c.setRead;
    rig.session.params.set.power = 432;
    // Left empty otherwise, which the recorder answers as a cancelled file dialog.
    if (c.chooseFile) rig.seen.hwInfoFile = path;
    rig.sensor.Config().scriptedFaults.push_back(c.fault);

    EXPECT_EQ(GenerateHwInfoFile(rig.session), c.written);
    std::vector<std::string> expected = c.log;
    for (std::string& line : expected) {
      // Puts the real path in for the placeholder, whose length is 6. The path depends on the
      // machine's temporary directory and cannot stand in the table.
      if (const size_t at = line.find("<file>"); at != std::string::npos) line.replace(at, 6, path);
    }
    EXPECT_EQ(rig.seen.log, expected);
    // Only the missing set keeps the call from sending. A cancelled file dialog still leaves
    // frames behind, because the sensor is asked first.
    EXPECT_EQ(rig.Sent().empty(), !c.setRead);
    EXPECT_EQ(std::filesystem::exists(path), c.written);
    if (c.written) {
      IniText ini;
      ASSERT_TRUE(ini.ReadFromFile(path).ok());
      // 432 was planted in the program's set, not in the sensor, so finding it shows which of the
      // two the file is written from.
      const Result<int32_t, IniValueError> power = ini.GetInt("PARA", "Power");
      EXPECT_TRUE(power.ok());
      EXPECT_EQ(power.value(), 432);
    }
  }
}

TEST(ParamsSession, CalibrationSlopesMoveThroughTheRecords) {
  SessionRig rig;
  SensorSession& s = rig.session;
  s.measurement.measValue = 400;
  // A marker that shows the two refused calls below leave the set's slope alone.
  s.params.set.umSlope = 7;

  // No reference length: nothing proposed, nothing to save.
  EXPECT_FALSE(ProposeSlopeFromReference(s, 0.0));
  EXPECT_FALSE(AdoptNewSlope(s));
  EXPECT_EQ(s.params.set.umSlope, 7u);

  EXPECT_TRUE(ProposeSlopeFromReference(s, 10.0));  // 10 mm over 400 pixels
  // 10 mm are 10000 µm, and 10000 / 400 pixels = 25 µm per pixel.
  EXPECT_DOUBLE_EQ(s.calib.newSlope, 25.0);
  EXPECT_TRUE(AdoptNewSlope(s));
  EXPECT_DOUBLE_EQ(s.calib.currentSlope, 25.0);
  // Adopting also converts the slope to the set's fixed-point form: 25 × 16384 = 409600.
  EXPECT_EQ(s.params.set.umSlope, 25u * 16384u);

  // A typed slope becomes the proposed one and the one in use in a single step, yet the log below
  // gains only "new slope 30.5" for it.
  TakeTypedSlope(s, 30.5);
  EXPECT_DOUBLE_EQ(s.calib.currentSlope, 30.5);
  EXPECT_DOUBLE_EQ(s.calib.newSlope, 30.5);

  CalibrationRecord factory;
  factory.serialNo = 4321;
  // Encoded in the same 1/16384 µm units, so 1638400 must come back as 100.0.
  factory.umSlope = 100 * 16384;
  ProposeFactoryRecord(s, EncodeCalibrationRecord(factory).data());
  EXPECT_EQ(s.calib.record.serialNo, 4321);
  EXPECT_DOUBLE_EQ(s.calib.newSlope, 100.0);
  EXPECT_DOUBLE_EQ(s.calib.currentSlope, 30.5);  // taken over only by a save

  // The refused proposal leaves no line of its own; the first one comes from the refused adoption.
  // The record is announced with 30.5, the slope in use, and not with its own 100.
  EXPECT_EQ(rig.seen.log, (std::vector<std::string>{
                              "status No new calibration value to save!",
                              "new slope 25",
                              "status SAVE new calibration value to RAM ...",
                              "slope in use 25",
                              "new slope 30.5",
                              "new slope 100",
                              "record 4321 slope 30.5",
                          }));
  EXPECT_TRUE(rig.Sent().empty());  // all of it stays on the PC until a save command
}

TEST(ParamsSession, CalibrationFileLoadsOnlyAWholeHeader) {
  // Key and value are separated by a tab. The string must outlive the table below, which keeps
  // only the pointer from c_str().
  const std::string good =
      "[HEADER]\nHW\tCAM_512_CL\nOBJ\tZOR_14_25\nSER\t77\nSIZE\t1024\nSLOPE\t125.5\n"
      "DIST\t500\nFIELD\t128\n";
  struct Case {
    const char* name;
    const char* text;  // nullptr: the user picks no file
    FileError result;
    std::vector<std::string> log;
  };
  // A cancelled choice and a header without its serial number look the same to the observer, "no
  // file" both times. Only the returned error separates them.
  const Case cases[] = {
      {"whole header", good.c_str(), FileError::None,
       {"choose calib", "file loaded", "record 77 slope 125.5"}},
      {"no file picked", nullptr, FileError::NotChosen, {"choose calib", "no file"}},
      {"header cut short", "[HEADER]\nHW\tCAM_512_CL\nOBJ\tZOR_14_25\n", FileError::BadContent,
       {"choose calib", "no file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    SensorSession& s = rig.session;
    // A marker serial number: a load that fails must leave the record as it was, with 5 still in
    // it.
    s.calib.record.serialNo = 5;
    if (c.text != nullptr) {
      rig.seen.calibFile = rig.File("cam.dat");
      std::FILE* f = std::fopen(rig.seen.calibFile.c_str(), "w");
      // Stops the test before a null stream would be handed to fputs and fclose.
      ASSERT_NE(f, nullptr);
      std::fputs(c.text, f);
      std::fclose(f);
    }
    EXPECT_EQ(LoadCalibFile(s).error(), c.result);
    const bool loaded = c.result == FileError::None;
    EXPECT_EQ(s.calib.calibFileLoaded, loaded ? 1 : 0);
    EXPECT_EQ(s.calib.record.serialNo, loaded ? 77 : 5);
    if (loaded) {
      EXPECT_EQ(s.calib.calibFilePath, rig.seen.calibFile);
    }
    EXPECT_EQ(rig.seen.log, c.log);
  }
}

TEST(ParamsSession, HardwareDescriptionLinesGoToTheIdentity) {
  SessionRig rig;
  SensorSession& s = rig.session;
  SetHwDescriptionLine(s, 0, "head");
  // The first index past the end. Like -1 below it must be dropped without a word to the observer;
  // the full log comparison at the end proves that.
  SetHwDescriptionLine(s, kHwDescriptionLines, "beyond the box");
  SetHwDescriptionLine(s, -1, "before the box");
  ShowHwDescription(s, 0, 571388, 125.0, 128.0, 500.0);
  // Expected texts come from the same formatting function, so this test checks where the lines go
  // and not how they are worded.
  const auto lines = HwDescriptionLines(571388, 125.0, 128.0, 500.0);

  EXPECT_EQ(s.identity.hwDescriptionText[0], "head");
  std::vector<std::string> expected = {"line 0 head"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.identity.hwDescriptionText[static_cast<size_t>(i + 1)], lines[static_cast<size_t>(i)]);
    expected.push_back("line " + std::to_string(i + 1) + " " + lines[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(rig.seen.log, expected);
}

}  // namespace
}  // namespace torix
