// The loops and the recorder on a sensor session with no window: no panel
// is loaded and no callback bound, so a control named by the core would
// show up as unknown. A recording face stands in for the window and stops
// the loops the way a Stop press does, between two cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "monitor/recording.h"
#include "monitor/transfer_loop.h"
#include "platform/headless/headless_platform.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"
#include "sim/model/sensor_model.h"

namespace torix {
namespace {

// What the session told its face, in order, and a Stop after `stopAfter`
// cycles.
struct RecordingFace : MonitorObserver {
  SensorSession* sensor = nullptr;
  int stopAfter = 0;
  int cycles = 0;
  const SampleTable* binaryThreshold = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> logLines;
  std::vector<int> recorded;
  RecordingOutcome ended = RecordingOutcome::NotStarted;

  void LoopStarting(LoopView::Loop) override { events.push_back("start"); }
  const SampleTable* BinaryViewThreshold() override { return binaryThreshold; }
  void CycleTaken(LoopView::Loop) override { ++cycles; }
  void ServePendingRequests() override {
    if (cycles == stopAfter) StopTransfer(sensor->transfer);
  }
  void FlushCycle() override { events.push_back("flush"); }
  void LoopLinkFailed(const char* text) override { events.push_back(std::string("failed ") + text); }
  void TransferEnded() override { events.push_back("ended"); }
  void ReadoutsStale(bool stale) override { events.push_back(stale ? "stale" : "fresh"); }
  void LinkLossLogged(const std::string& line) override { logLines.push_back(line); }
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

  SessionRig() {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform.AttachSerialSensor(1, simulated);
    platform.SetRunningNow({2016, 3, 17, 12, 0, 0});
    face.sensor = &sensor;
    sensor.observers.monitor = &face;
    sensor.identity.hw.pixelCount = 1024;
    sensor.identity.videoFullScale = 1024;
    sensor.session.transportKind = kRs232;
    sensor.session.comPort = 1;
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
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  EXPECT_EQ(rig.sensor.transfer.transferState, kTransferIdle);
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
    EXPECT_EQ(rig.sensor.transfer.transferState, kTransferIdle);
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
  EXPECT_EQ(rig.sensor.transfer.transferState, kTransferLinkFailed);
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
    EXPECT_EQ(rig.sensor.transfer.transferState, kTransferIdle);
    const std::string file = rig.Read(r.recordFilePath);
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

}  // namespace
}  // namespace torix
