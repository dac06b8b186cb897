// Recordings from the Start button to the final texts, on the virtual clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <deque>
#include <map>

#include "behaviour/recorder_rig.h"
#include "protocol/frame.h"
#include "support/odd_targets.h"

namespace torix::testing {
namespace {

constexpr int kRed = 0xFF0000;
constexpr const char* kStillLine = "613\t413\t613\t2\t76.625000";

TEST(Recorder, TimedRecordingFileByteForByte) {
  RecorderRig rig;
  auto counts = std::make_shared<std::map<double, int>>();
  for (double t : {0.999, 1.01, 1.999, 2.01, 2.999}) {
    rig.ui.Post([&rig, counts, t] { (*counts)[t] = rig.ui.GetCtrlInt("sampleCounter"); }, t);
  }
  ASSERT_TRUE(rig.ui.Click("CBTNStartRecord"));

  const std::string expected = std::string(
      "DATE:\t03-17-2016\r\n"
      "TIME:\t12:00:00\r\n"
      "TIME-INCREMENT[s]:\t1\r\n"
      "NUMBER OF SAMPLES:\t3\r\n"
      "SLOPE-VALUE [\xB5m/pixel]:\t125\r\n"
      "OBJECT-DISTANCE [mm]:\t1000\r\n"
      "FIELD-SIZE [mm]:\t500\r\n"
      "TIME\t\tM-VALUE\tE-LEFT\tE-RIGHT\tEDGES\tM-VAL[mm]\r\n") +
      "12:00:01\t" + kStillLine + "\r\n" +
      "12:00:02\t" + kStillLine + "\r\n" +
      "12:00:03\t" + kStillLine + "\r\n";
  EXPECT_EQ(rig.Record(), expected);
  // One sample a second, the first one second after the start (each written
  // when the reply is in, 2 ms after its request).
  const std::map<double, int> expectedCounts = {{0.999, 0}, {1.01, 1}, {1.999, 1}, {2.01, 2}, {2.999, 2}};
  EXPECT_EQ(*counts, expectedCounts);
  EXPECT_EQ(rig.Requests(0x08), 3u);

  EXPECT_EQ(rig.RecorderStatus(), "DATA-RECORDER COMPLETED!");
  EXPECT_EQ(rig.RecorderColour(), 0x0066FF);
  EXPECT_EQ(rig.Status(), "Data-Recorder completed successfully!");
  EXPECT_EQ(rig.ui.GetCtrlInt("sampleCounter"), 3);
  EXPECT_EQ(rig.ui.GetCtrlText("startDateDisplay"), "03-17-2016");
  EXPECT_EQ(rig.ui.GetCtrlText("startTimeDisplay"), "12:00:00");
  EXPECT_EQ(rig.ui.GetCtrlInt("elapsedSeconds"), 3);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  for (const char* c : {"BTNRun", "BTNVideo", "ButtonTeach", "CBTNStartRecord"}) EXPECT_FALSE(rig.Dimmed(c)) << c;
  // Each sample is shown like a frame of the loops.
  EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), 613);
}

TEST(Recorder, ShortIntervalKeepsItsScheduleWithoutDrift) {
  RecorderRig rig;
  rig.sensor.Config().replyLatencyS = 0.02;  // a slow reply must not push the schedule back
  rig.ui.SetCtrlInt("NUMsample", 100);
  rig.ui.SetCtrlDouble("NUMinctime", 0.1);
  int countBeforeLast = -1;
  rig.ui.Post([&] { countBeforeLast = rig.ui.GetCtrlInt("sampleCounter"); }, 9.999);
  rig.ui.Click("CBTNStartRecord");
  // Sample k is asked for at k x 0.1 s and written 20 ms later: the last
  // one at 10.02 s, not 100 x 20 ms later.
  EXPECT_EQ(countBeforeLast, 99);
  EXPECT_NEAR(rig.ui.Timer(), 10.02, 0.002);
  EXPECT_EQ(rig.DataLines().size(), 100u);
}

TEST(Recorder, StoppedAfterTwoSamplesByEachStopRoute) {
  struct Case {
    const char* name;
    std::function<void(RecorderRig&)> stop;
  } cases[] = {
      {"recorder's stop button", [](RecorderRig& r) { r.ui.Click("StopRecordButton"); }},
      {"transfer loops' stop", [](RecorderRig& r) {
         r.ui.Click("BTNStop");
         EXPECT_TRUE(r.Dimmed("BTNRun")) << "until the recording has ended";
       }},
      {"window closed", [](RecorderRig& r) { r.ui.FirePanel(r.app.panels.mainPanel, Event::Close); }},
  };
  for (const Case& c : cases) {
    RecorderRig rig;
    rig.ui.SetCtrlInt("NUMsample", 10);
    bool dimmedWhileRecording = false;
    rig.ui.Post([&] { dimmedWhileRecording = rig.Dimmed("BTNRun") && rig.Dimmed("BTNVideo"); }, 1.5);
    rig.ui.Post([&] { c.stop(rig); }, 2.5);
    rig.ui.Click("CBTNStartRecord");
    EXPECT_TRUE(dimmedWhileRecording) << c.name;
    EXPECT_EQ(rig.DataLines().size(), 2u) << c.name;
    EXPECT_EQ(rig.RecorderStatus(), "DATA-RECORDER STOPPED!") << c.name;
    EXPECT_EQ(rig.RecorderColour(), kRed) << c.name;
    EXPECT_EQ(rig.Status(), "Data-Recorder stopped!") << c.name;
    EXPECT_EQ(rig.app.transfer.state, TransferState::Idle) << c.name;
    EXPECT_FALSE(rig.Dimmed("BTNRun")) << c.name;
  }
}

TEST(Recorder, LinkFailureEndsTheRecordingAndKeepsTheLines) {
  RecorderRig rig;
  rig.ui.SetCtrlInt("NUMsample", 10);
  rig.sensor.Config().scriptedFaults = {sim::Fault::None, sim::Fault::None, sim::Fault::NoReply};
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.DataLines().size(), 2u);
  EXPECT_EQ(rig.RecorderStatus(), "DATA-REC. ERROR - TIMEOUT!");
  EXPECT_EQ(rig.RecorderColour(), kRed);
  EXPECT_EQ(rig.Status(), "Data-Recorder error - rs232 timeout!");
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  // The connection log says what happened, and the read-outs are no longer the sensor's.
  const std::vector<std::string> log = rig.ui.TextBoxLines("connectionLog");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().ends_with(" No answer from the sensor for 1.5 s (COM1)")) << log.back();
  EXPECT_TRUE(rig.Dimmed("measValuePixelDisplay"));
  EXPECT_TRUE(rig.app.transfer.linkLost);
}

// The last recording is replaced only by one that has a sample to keep.
TEST(Recorder, EarlierFileStaysUntilTheFirstSampleIsWritten) {
  struct Case {
    const char* name;
    std::deque<sim::Fault> faults;
    double stopAtS;  // 0: not stopped
    size_t linesAfter;  // 0: the earlier file is still there
  } cases[] = {
      {"first reply lost", {sim::Fault::NoReply}, 0.0, 0},
      {"stopped before the first sample", {}, 0.5, 0},
      {"lost after the first sample", {sim::Fault::None, sim::Fault::NoReply}, 0.0, 1},
  };
  for (const Case& c : cases) {
    RecorderRig rig;
    { std::ofstream(rig.RecordPath(), std::ios::binary) << "earlier record"; }
    rig.ui.SetDefaultConfirm(1);
    rig.ui.SetCtrlInt("NUMsample", 5);
    rig.sensor.Config().scriptedFaults = c.faults;
    if (c.stopAtS > 0) rig.ui.Post([&] { rig.ui.Click("StopRecordButton"); }, c.stopAtS);
    rig.ui.Click("CBTNStartRecord");
    if (c.linesAfter == 0) {
      EXPECT_EQ(rig.Record(), "earlier record") << c.name;
    } else {
      EXPECT_EQ(rig.Record().rfind("DATE:\t", 0), 0u) << c.name;
      EXPECT_EQ(rig.DataLines().size(), c.linesAfter) << c.name;
    }
    // Nothing is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(rig.dir)) {
      files += entry.path().filename().string().starts_with(".tmp-") ? 1 : 0;
    }
    EXPECT_EQ(files, 0u) << c.name;
  }
}

// The settings file is never chosen as, nor recorded over as, a record file.
TEST(Recorder, TheSettingsFileIsNoRecordFile) {
  RecorderRig rig;
  const std::string settings = rig.app.settings.path;
  std::ofstream(settings, std::ios::binary) << "[CONNECTION]\r\n";
  rig.app.settingsFiles = {settings};
  const std::string before = rig.RecordPath();
  rig.ui.QueueFileSelect(1, settings);
  rig.ui.Click("PICBTNrecfile");
  ASSERT_EQ(rig.ui.Messages().size(), 1u);
  EXPECT_EQ(rig.ui.Messages()[0].text, "LineView.ini is the program's settings file - choose another file!");
  EXPECT_EQ(rig.RecordPath(), before);
  // A path that names it some other way is refused at Start.
  rig.app.recorder.recordFilePath = (std::filesystem::path(settings).parent_path() / "." / "LineView.ini").string();
  rig.ui.SetDefaultConfirm(1);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.Status(), "LineView.ini is the program's settings file - choose another file!");
  EXPECT_EQ(rig.Requests(0x08), 0u);
  EXPECT_TRUE(rig.ui.Confirms().empty());
  std::ifstream in(settings, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[CONNECTION]\r\n");
}

TEST(Recorder, SendGetAndResetAreDimmedWhileRecording) {
  RecorderRig rig;
  const char* buttons[] = {"BTNSend", "BTNGet", "ButtonReset"};
  std::vector<bool> during;
  rig.ui.Post([&] {
    for (const char* b : buttons) during.push_back(rig.Dimmed(b));
  }, 0.5);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(during, std::vector<bool>(3, true));
  for (const char* b : buttons) EXPECT_FALSE(rig.Dimmed(b)) << b;
}

// The header tells how the samples were taken, and the sensor takes them as
// its own mode says: a mode chosen but not sent is refused.
TEST(Recorder, StartRefusedUntilTheSensorHasTheModeShown) {
  RecorderRig rig;
  rig.sensor.Config().triggerPeriodS = 0.1;
  rig.ui.SetCtrlInt("DROPrs232mode", 1);
  rig.ui.Fire("DROPrs232mode", Event::ValueChanged);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.RecorderStatus(), "Send the output mode to the sensor before recording!");
  EXPECT_EQ(rig.RecorderColour(), kRed);
  EXPECT_FALSE(std::filesystem::exists(rig.RecordPath()));
  EXPECT_EQ(rig.Requests(0x08), 0u);

  rig.ui.Click("BTNSend");  // RAM
  ASSERT_EQ(rig.sensor.Config().ram.rs232Mode, 1);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.RecorderStatus(), kTextRecorderCompleted);
  EXPECT_NE(rig.Record().find("TIME-INCREMENT[s]:\t0\r\n"), std::string::npos);
  // Triggered: the sensor sent the samples, nobody asked for them.
  EXPECT_EQ(rig.Requests(0x08), 0u);
  EXPECT_EQ(rig.DataLines().size(), 3u);
}

// Frames of other commands, noise and damaged frames between the sensor's
// own triggered frames, on both transports.
TEST(Recorder, TriggeredRecordingTakesOnlyWholeValidFrames) {
  for (bool tcp : {false, true}) {
    RecorderRig rig;
    if (tcp) rig.UseTcp();
    rig.UseTriggeredMode(0.5);
    rig.ui.SetCtrlInt("NUMsample", 5);
    rig.ui.SetCtrlDouble("NUMinctime", 7.0);  // the header says 0 whatever the interval

    auto inject = [&rig, tcp](std::vector<uint8_t> bytes) {
      if (tcp) {
        rig.ui.FeedTcp(rig.app.session.tcpHandle, bytes);
      } else {
        rig.ui.FeedSerial(1, bytes);
      }
    };
    auto triggered = [](uint16_t value) {
      std::vector<uint8_t> payload(12, 0);
      WriteU16(&payload[0], 100);
      WriteU16(&payload[2], 200);
      WriteU16(&payload[4], value);
      WriteU16(&payload[6], 2);
      WriteU32(&payload[8], value * 1000u);
      return MakeFrame(0x12, 0, payload.data(), 12);
    };
    std::vector<uint8_t> damaged = triggered(999);
    damaged[10] ^= 0xFF;  // payload checksum fails
    std::vector<uint8_t> badHeader = triggered(998);
    badHeader[6] ^= 0x01;
    std::vector<uint8_t> lateReply = MakeFrame(0x08, 0, std::vector<uint8_t>(40, 0x55).data(), 40);
    std::vector<uint8_t> burst = {0x00, 0x55, 0x12, 0xFF};  // noise with a sync byte
    for (const auto* part : {&badHeader, &lateReply, &damaged}) burst.insert(burst.end(), part->begin(), part->end());
    const std::vector<uint8_t> good = triggered(777);
    burst.insert(burst.end(), good.begin(), good.end());
    rig.ui.Post([&] { inject(burst); }, 0.7);

    rig.ui.Click("CBTNStartRecord");
    const auto lines = rig.DataLines();
    ASSERT_EQ(lines.size(), 5u) << (tcp ? "tcp" : "serial");
    // The sensor's triggers at 0.5 and 1.0 s, the injected frame at 0.7 s between them.
    EXPECT_EQ(lines[0], std::string("12:00:00\t") + kStillLine);
    EXPECT_EQ(lines[1], "12:00:00\t777\t100\t200\t2\t777.000000");
    EXPECT_EQ(lines[2], std::string("12:00:01\t") + kStillLine);
    EXPECT_NE(rig.Record().find("TIME-INCREMENT[s]:\t0\r\n"), std::string::npos);
    EXPECT_EQ(rig.RecorderStatus(), "DATA-RECORDER COMPLETED!");
    EXPECT_EQ(rig.Requests(0x08), 0u) << "triggered recording asks for nothing";
    EXPECT_EQ(rig.ui.GetCtrlInt("in0Lamp"), 0);
  }
}

TEST(Recorder, In0LampFlashesForATenthOfASecondPerTrigger) {
  RecorderRig rig;
  rig.UseTriggeredMode(1.0);
  std::map<double, int> lamp;
  for (double t : {0.9, 1.05, 1.2, 2.05, 2.2}) {
    rig.ui.Post([&rig, &lamp, t] { lamp[t] = rig.ui.GetCtrlInt("in0Lamp"); }, t);
  }
  rig.ui.Click("CBTNStartRecord");
  const std::map<double, int> expected = {{0.9, 0}, {1.05, 1}, {1.2, 0}, {2.05, 1}, {2.2, 0}};
  EXPECT_EQ(lamp, expected);
}

TEST(Recorder, WaitingForTriggersEndsOnlyWhenStopped) {
  RecorderRig rig;
  rig.UseTriggeredMode(0.0);  // no trigger ever comes
  rig.ui.Post([&] { rig.ui.Click("StopRecordButton"); }, 3600.5);
  std::string waiting;
  rig.ui.Post([&] { waiting = rig.RecorderStatus(); }, 10.0);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(waiting, "WAITING FOR EXT.-TRIGGER ...");
  EXPECT_EQ(rig.ui.GetCtrlInt("elapsedHours"), 1);
  EXPECT_TRUE(rig.DataLines().empty());
  EXPECT_EQ(rig.RecorderStatus(), "DATA-RECORDER STOPPED!");
}

TEST(Recorder, LargestCountRecords32000Samples) {
  RecorderRig rig;
  rig.UseTriggeredMode(0.01);
  rig.ui.SetCtrlInt("NUMsample", 40000);
  EXPECT_EQ(rig.ui.GetCtrlInt("NUMsample"), 32000) << "the spin box holds no more";
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.DataLines().size(), 32000u);
  EXPECT_EQ(rig.ui.GetCtrlInt("sampleCounter"), 32000);
  EXPECT_EQ(rig.RecorderStatus(), "DATA-RECORDER COMPLETED!");
}

TEST(Recorder, OverwriteQuestionAtStart) {
  for (int answer : {0, 1}) {
    RecorderRig rig;
    { std::ofstream(rig.RecordPath(), std::ios::binary) << "earlier record"; }
    rig.ui.SetCtrlText("recorderStatus", "before");
    rig.ui.QueueConfirm(answer);
    rig.ui.Click("CBTNStartRecord");
    ASSERT_EQ(rig.ui.Confirms().size(), 1u);
    EXPECT_EQ(rig.ui.Confirms()[0].title, "ATTENTION !");
    EXPECT_EQ(rig.ui.Confirms()[0].text, "File already exist - overwrite ?");
    if (answer == 0) {
      EXPECT_EQ(rig.Record(), "earlier record");
      EXPECT_EQ(rig.RecorderStatus(), "before");
      EXPECT_EQ(rig.ui.GetCtrlText("startTimeDisplay"), "");
      EXPECT_EQ(rig.Requests(0x08), 0u);
    } else {
      EXPECT_EQ(rig.DataLines().size(), 3u);
      EXPECT_EQ(rig.Record().rfind("DATE:\t", 0), 0u);
    }
  }
}

TEST(Recorder, UnwritableFileEndsTheRecordingAtTheFirstFailedWrite) {
  // Header: the folder does not exist.
  {
    RecorderRig rig;
    rig.app.recorder.recordFilePath = (rig.dir / "gone" / "RECORD.DAT").string();
    rig.ui.Click("CBTNStartRecord");
    EXPECT_EQ(rig.RecorderStatus(), "DATA-REC. ERROR - FILE!");
    EXPECT_EQ(rig.RecorderColour(), kRed);
    EXPECT_EQ(rig.Status(), "Data-Recorder error - record file not writable!");
    EXPECT_EQ(rig.Requests(0x08), 0u);
    EXPECT_EQ(rig.ui.GetCtrlInt("sampleCounter"), 0);
    EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
    EXPECT_FALSE(rig.Dimmed("CBTNStartRecord"));
  }
  // A sample: after two lines the file is taken away and a folder stands in its place.
  {
    RecorderRig rig;
    rig.ui.SetCtrlInt("NUMsample", 10);
    const std::string moved = (rig.dir / "moved.dat").string();
    rig.ui.Post([&] {
      std::filesystem::rename(rig.RecordPath(), moved);
      std::filesystem::create_directory(rig.RecordPath());
    }, 2.5);
    rig.ui.Click("CBTNStartRecord");
    EXPECT_EQ(rig.RecorderStatus(), "DATA-REC. ERROR - FILE!");
    EXPECT_EQ(rig.Status(), "Data-Recorder error - record file not writable!");
    EXPECT_EQ(rig.ui.GetCtrlInt("sampleCounter"), 2);
    EXPECT_EQ(rig.Requests(0x08), 3u) << "ends at the first sample that could not be written";
    rig.app.recorder.recordFilePath = moved;
    EXPECT_EQ(rig.DataLines().size(), 2u);
  }
}

// A name that stands for a folder, FIFO or device is refused before anything
// is asked or sent, and stays as it was; a link to a file is followed, and
// stays a link.
TEST(Recorder, StartWritesOnlyIntoARegularFile) {
  {
    RecorderRig rig;
    rig.ui.SetDefaultConfirm(1);
    for (const OddTarget& target : MakeOddTargets(rig.dir)) {
      rig.app.recorder.recordFilePath = target.path.string();
      rig.ui.Click("CBTNStartRecord");
      EXPECT_TRUE(target.Unchanged()) << target.path;
      EXPECT_EQ(rig.Status(), kTextRecordFileNotRegular) << target.path;
    }
    EXPECT_TRUE(rig.ui.Confirms().empty());
    EXPECT_EQ(rig.Requests(0x08), 0u);
  }
  RecorderRig rig;
  const std::filesystem::path real = rig.dir / "kept" / "real.dat";
  const std::filesystem::path link = rig.dir / "link.dat";
  std::filesystem::create_directories(real.parent_path());
  { std::ofstream(real, std::ios::binary) << "earlier record"; }
  std::filesystem::create_symlink(real, link);
  rig.app.recorder.recordFilePath = link.string();
  rig.ui.QueueConfirm(1);
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.ui.Confirms().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(rig.DataLines().size(), 3u);
  EXPECT_EQ(rig.Record().rfind("DATE:\t", 0), 0u);
}

// A disk that fills up in the middle of a data line (the file-size limit of
// a child process stands in for it): the file keeps only whole lines and the
// recording ends with the file error.
TEST(Recorder, FullDiskLeavesOnlyWholeLines) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                     ("full_disk_" + std::to_string(getpid()) + ".dat");
  std::filesystem::remove(file);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = false;
    {
      RecorderRig rig;
      rig.app.recorder.recordFilePath = file.string();
      rig.ui.SetCtrlInt("NUMsample", 10);
      // After the first line: room for one more and half of the next.
      rig.ui.Post([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = std::filesystem::file_size(file) + 50;
        const rlimit limit{size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
      }, 1.5);
      rig.ui.Click("CBTNStartRecord");
      ok = rig.RecorderStatus() == "DATA-REC. ERROR - FILE!" &&
           rig.ui.GetCtrlInt("sampleCounter") == 2;
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(text.ends_with("\r\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 + 2) << text;
  EXPECT_TRUE(text.ends_with(std::string(kStillLine) + "\r\n")) << text;
  std::filesystem::remove(file);
}

// The loop writes statusLine every cycle; the refusal stays where Start was pressed.
TEST(Recorder, RefusalDuringRunStaysInView) {
  RecorderRig rig;
  std::string shown;
  rig.ui.Post([&] { rig.ui.Click("CBTNStartRecord"); }, 0.05);
  rig.ui.Post([&] { shown = rig.RecorderStatus(); }, 0.5);
  rig.ui.PostFire("BTNStop", Event::LeftButtonDown, 0, 0, 0.6);
  rig.ui.Click("BTNRun");
  EXPECT_EQ(shown, "Stop the data transfer before recording!");
  EXPECT_EQ(rig.RecorderColour(), kRed);
  EXPECT_FALSE(std::filesystem::exists(rig.RecordPath()));
}

TEST(Recorder, RefusedWhileATransferLoopRuns) {
  RecorderRig rig;
  rig.app.transfer.state = TransferState::Running;
  rig.ui.Click("CBTNStartRecord");
  EXPECT_EQ(rig.Status(), "Stop the data transfer before recording!");
  EXPECT_FALSE(std::filesystem::exists(rig.RecordPath()));
  EXPECT_EQ(rig.app.transfer.state, TransferState::Running);
  EXPECT_EQ(rig.Requests(0x08), 0u);
}

}  // namespace
}  // namespace torix::testing
