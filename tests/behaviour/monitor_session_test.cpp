// The loops and the recorder on a sensor session with no window: no panel
// is loaded and no callback bound, so a control named by the core would
// show up as unknown. A recording face stands in for the window and stops
// the loops the way a Stop press does, between two cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "monitor/calibration_mode.h"
#include "monitor/reconnect.h"
#include "monitor/recording.h"
#include "monitor/pending_requests.h"
#include "monitor/transfer_loop.h"
#include "support/file_text.h"
#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"
#include "sim/model/sensor_model.h"

namespace torix {
namespace {

using testing::ReadText;

// What the session told its face, in order, and a Stop after `stopAfter`
// cycles. At cycle `requestAt` another feature leaves `request` for the loop.
struct RecordingFace : MonitorObserver, LinkObserver {
  SensorSession* sensor = nullptr;
  int stopAfter = 0;
  int cycles = 0;
  int requestAt = 0;
  PendingRequest request = PendingRequest::Send;
  const SampleTable* binaryThreshold = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> logLines;
  std::vector<std::string> connectionLog;
  std::vector<int> recorded;
  RecordingOutcome ended = RecordingOutcome::NotStarted;

  void LoopStarting(LoopView::Loop) override { events.push_back("start"); }
  const SampleTable* BinaryViewThreshold() override { return binaryThreshold; }
  void CycleTaken(LoopView::Loop) override {
    if (++cycles == stopAfter) StopTransfer(sensor->transfer);
    if (cycles == requestAt) {
      EXPECT_TRUE(QueuedForRunningLoop(*sensor, request));
    }
  }
  void RequestsServed() override { events.push_back("served"); }
  void FlushCycle() override { events.push_back("flush"); }
  void LoopLinkFailed(const char* text) override { events.push_back(std::string("failed ") + text); }
  void TransferEnded() override { events.push_back("ended"); }
  void ReadoutsStale(bool stale) override { events.push_back(stale ? "stale" : "fresh"); }
  void LinkLossLogged(const std::string& line) override { logLines.push_back(line); }
  void ReconnectFailed() override { events.push_back("reconnect failed"); }
  void SensorFoundAgain() override { events.push_back("found again"); }
  void LogLine(const std::string& text) override { connectionLog.push_back(text); }
  void RecordingRefused(const char* text) override { events.push_back(std::string("refused ") + text); }
  void SampleRecorded(int count) override { recorded.push_back(count); }
  void RecordingEnded(RecordingOutcome outcome) override { ended = outcome; }
};

struct SessionRig {
  sim::SensorModel simulated;
  HeadlessPlatform platform;
  SensorSession sensor{platform};
  RecordingFace face;
  std::filesystem::path dir;
  std::vector<std::string> requests;  // what the sensor was asked, one line each

  SessionRig() {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform.AttachSerialSensor(1, simulated);
    platform.SetRunningNow({2016, 3, 17, 12, 0, 0});
    face.sensor = &sensor;
    sensor.observers.monitor = &face;
    sensor.observers.link = &face;
    simulated.SetLogger([this](const std::string& line) { requests.push_back(line); });
    sensor.identity.hw.pixelCount = 1024;
    sensor.identity.videoFullScale = 1024;
    sensor.session.transportKind = kRs232;
    sensor.session.comPort = 1;
    sensor.session.baudIndex = 4;
    EXPECT_EQ(sensor.link.Serial().Open(1, cmd::BaudRate(4)), 0);
    sensor.session.serialOpen = 1;
    sensor.params.paraTarget = kTargetEeprom;
  }
  ~SessionRig() {
    for (const std::string& name : platform.UnknownControls()) ADD_FAILURE() << "control " << name;
    std::filesystem::remove_all(dir);
  }
  void Silence() {
    simulated.Config().rateFault = sim::Fault::NoReply;
    simulated.Config().faultRate = 1.0;
  }
  // How often the sensor was asked `command`.
  int Asked(uint8_t command) const {
    char word[16];
    std::snprintf(word, sizeof word, "request 0x%02X", command);
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& line) {
      return line.find(word) != std::string::npos;
    }));
  }
};

int Lines(const std::string& text) {
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
}

TEST(MonitorSession, MeasurementLoopFillsTheRecordsUntilTheFaceStopsIt) {
  SessionRig rig;
  rig.face.stopAfter = 5;
  RunMeasurementTransfer(rig.sensor);

  EXPECT_EQ(rig.face.cycles, 5);
  EXPECT_EQ(rig.face.events, (std::vector<std::string>{"start", "flush", "ended"}));
  EXPECT_EQ(rig.sensor.transfer.state, TransferState::Idle);
  EXPECT_EQ(rig.sensor.params.paraTarget, kTargetRam);
  // Every cycle reached the statistics and the roll history, the newest
  // last: high, low, setpoint, value, minimum, maximum.
  EXPECT_EQ(rig.sensor.statistics.values.count, 5u);
  EXPECT_STRNE(rig.sensor.statistics.line.data(), "N 0");
  const auto& history = rig.sensor.monitor.rollHistory;
  EXPECT_EQ(history[history.size() - 3], rig.sensor.measurement.measValue);
  EXPECT_GT(rig.sensor.measurement.measValue, 0);
  EXPECT_EQ(history[history.size() - 3 - kRollTraces * 5], 0.0);  // before the first cycle
}

TEST(MonitorSession, VideoLoopTakesTheProfileAndBinarisesItWhenTheFaceShowsTheBinaryView) {
  SampleTable midway{};
  midway.fill(512);
  const struct {
    const char* name;
    const SampleTable* threshold;
  } cases[] = {{"as it came", nullptr}, {"binary", &midway}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.face.stopAfter = 3;
    rig.face.binaryThreshold = c.threshold;
    RunVideoTransfer(rig.sensor);

    EXPECT_EQ(rig.face.cycles, 3);
    EXPECT_EQ(rig.sensor.transfer.state, TransferState::Idle);
    const VideoTable& samples = rig.sensor.params.videoSamples;
    bool onlyBinary = true;
    bool lit = false;
    for (uint16_t s : samples) {
      onlyBinary = onlyBinary && (s == 0 || s == 1023);
      lit = lit || s != 0;
    }
    EXPECT_TRUE(lit);
    EXPECT_EQ(onlyBinary, c.threshold != nullptr);
  }
}

TEST(MonitorSession, ALostSensorEndsTheLoopWithTheLossLoggedAndTheReadoutsStale) {
  SessionRig rig;
  rig.face.stopAfter = 1000;  // the loss ends it first
  rig.platform.Post([&rig] { rig.Silence(); }, 0.2);
  RunMeasurementTransfer(rig.sensor);

  EXPECT_EQ(rig.face.events, (std::vector<std::string>{"start", "flush", "stale",
                                                       "failed Timeout RS232-Line!", "flush",
                                                       "ended"}));
  ASSERT_EQ(rig.face.logLines.size(), 1u);
  EXPECT_NE(rig.face.logLines[0].find(" No answer from the sensor for 1.5 s"), std::string::npos);
  EXPECT_EQ(rig.sensor.transfer.state, TransferState::LinkFailed);
  EXPECT_TRUE(rig.sensor.transfer.linkLost);
  EXPECT_TRUE(rig.sensor.monitor.readoutsStale);
}

TEST(MonitorSession, RecorderWritesWhatItsRecordsAskFor) {
  const struct {
    const char* name;
    uint16_t mode;          // asked for
    bool fileThere;         // a file of the user's is where the recording goes
    RecordingOutcome outcome;
    int samples;
    const char* status;
  } cases[] = {
      {"three timed samples", 0, false, RecordingOutcome::Completed, 3,
       "Data-Recorder completed successfully!"},
      {"a mode the sensor is not in", 1, false, RecordingOutcome::NotStarted, 0,
       kTextSendModeFirst},
      // A face that cannot ask keeps the user's file.
      {"a file the face cannot ask about", 0, true, RecordingOutcome::NotStarted, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    RecorderState& r = rig.sensor.recorder;
    r.recordFilePath = (rig.dir / "RECORD.DAT").string();
    if (c.fileThere) std::ofstream(r.recordFilePath) << "kept\n";
    r.mode = c.mode;
    r.intervalS = 0.1;
    r.sampleCount = 3;
    rig.sensor.params.sensorRs232Mode = 0;

    EXPECT_EQ(RunRecording(rig.sensor), c.outcome);
    EXPECT_EQ(rig.face.ended, c.outcome);
    EXPECT_EQ(r.samplesWritten, c.samples);
    EXPECT_EQ(rig.sensor.session.statusText, c.status);
    EXPECT_FALSE(r.running);
    EXPECT_EQ(rig.sensor.transfer.state, TransferState::Idle);
    const std::string file = ReadText(r.recordFilePath);
    if (c.outcome == RecordingOutcome::Completed) {
      EXPECT_EQ(rig.face.recorded, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(Lines(file), 8 + c.samples);
      EXPECT_NE(file.find("TIME-INCREMENT[s]:\t0.1\r\nNUMBER OF SAMPLES:\t3\r\n"), std::string::npos);
    } else {
      EXPECT_TRUE(rig.face.recorded.empty());
      EXPECT_EQ(file, c.fileThere ? "kept\n" : "");
    }
  }
}

// A request another feature leaves for a running loop is served after the
// cycle it came in: the exchange goes out, the face hears it was served, and
// a calibration stop ends the loop with that cycle.
TEST(MonitorSession, RequestsLeftForARunningLoopAreServedAfterTheNextCycle) {
  const struct {
    const char* name;
    PendingRequest request;
    uint8_t command;
    int cycles;  // the loop's, with a Stop after 5
  } cases[] = {
      {"teach", PendingRequest::Teach, cmd::kTeach, 5},
      {"calibration stop", PendingRequest::CalibStop, cmd::kCalibration, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.face.stopAfter = 5;
    rig.face.requestAt = 2;
    rig.face.request = c.request;
    RunMeasurementTransfer(rig.sensor);

    EXPECT_EQ(rig.face.cycles, c.cycles);
    EXPECT_EQ(rig.face.events, (std::vector<std::string>{"start", "served", "flush", "ended"}));
    EXPECT_FALSE(rig.sensor.transfer.pending.Raised(c.request));
    EXPECT_EQ(rig.Asked(c.command), 1);
  }
}

// A calibration command left for a loop that lost the link before serving
// it is done with once the user gives it again with no loop running: the
// next loop neither repeats it nor, for a stop, ends after its first cycle.
TEST(MonitorSession, ACalibrationCommandGivenAgainAtOnceIsNotLeftForTheNextLoop) {
  const struct {
    const char* name;
    PendingRequest left;
    void (*giveAgain)(SensorSession&);
  } cases[] = {
      {"start", PendingRequest::CalibStart, StartCalibrationMode},  // runs the loop itself
      {"save", PendingRequest::CalibSave, SaveSlopeInUse},
      {"stop", PendingRequest::CalibStop, StopCalibrationMode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.sensor.transfer.state = TransferState::LinkFailed;
    rig.sensor.transfer.pending.Raise(c.left);
    rig.face.stopAfter = 3;
    c.giveAgain(rig.sensor);
    if (c.left != PendingRequest::CalibStart) RunMeasurementTransfer(rig.sensor);

    EXPECT_EQ(rig.face.cycles, 3);
    EXPECT_EQ(rig.Asked(cmd::kCalibration), 1);
    EXPECT_FALSE(rig.sensor.transfer.pending.Any());
  }
}

// Calibration mode on: the start command, then a measurement loop, which
// the face stops.
TEST(MonitorSession, CalibrationModeStartsAndRunsTheMeasurementLoop) {
  SessionRig rig;
  rig.face.stopAfter = 2;
  StartCalibrationMode(rig.sensor);

  EXPECT_TRUE(rig.simulated.CalibrationActive());
  EXPECT_EQ(rig.face.cycles, 2);
  EXPECT_EQ(rig.face.events, (std::vector<std::string>{"start", "flush", "ended"}));
  EXPECT_EQ(rig.sensor.transfer.state, TransferState::Idle);
}

// Run or Video after a lost sensor: the link is opened anew with its stored
// settings and the sensor identified; the face hears the outcome once.
TEST(MonitorSession, ALostSensorIsFoundAgainOrTheFaceIsToldItIsNot) {
  using enum IdentifyError;
  const struct {
    const char* name;
    std::function<void(SessionRig&)> setUp;
    bool closing;  // the run ends while the link opens
    bool identifying;  // the sensor was asked who it is
    IdentifyError result;
    const char* event;
  } cases[] = {
      {"answering", [](SessionRig&) {}, false, true, None, "found again"},
      {"silent", [](SessionRig& rig) { rig.Silence(); }, false, true, NoAnswer,
       "reconnect failed"},
      {"port gone", [](SessionRig& rig) { rig.sensor.session.comPort = 7; }, false, false,
       LinkNotOpened, "reconnect failed"},
      {"closing", [](SessionRig&) {}, true, false, NotAsked, "reconnect failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.sensor.transfer.linkLost = true;
    rig.sensor.identity.sensorUnusable = 1;
    c.setUp(rig);
    const bool closing = c.closing;
    ASSERT_TRUE(NeedsReconnect(rig.sensor));

    EXPECT_EQ(ReconnectLostSensor(rig.sensor, closing).error(), c.result);
    EXPECT_EQ(rig.face.events, std::vector<std::string>{c.event});
    ASSERT_FALSE(rig.face.connectionLog.empty());
    EXPECT_EQ(rig.face.connectionLog.front(),
              "12:00:00 Connecting again with the stored settings ...");
    const bool found = c.result == None;
    EXPECT_EQ(NeedsReconnect(rig.sensor), !found);
    EXPECT_EQ(rig.sensor.identity.sensorUnusable, found ? 0 : 1);
    // Only an open link is identified, and only while the run goes on.
    EXPECT_EQ(rig.Asked(cmd::kEcho) > 0, c.identifying);
  }
}

}  // namespace
}  // namespace torix
