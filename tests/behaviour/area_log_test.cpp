// What the identification and the loops tell a service engineer who
// switches their areas on: one line per event, and why a sensor was refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "connection/identification.h"
#include "monitor/transfer_loop.h"
#include "tests/behaviour/link_rig.h"
#include "tests/behaviour/loop_rig.h"
#include "tests/behaviour/recorder_rig.h"
#include "tests/support/captured_area_log.h"

namespace torix {
namespace {

using sim::Fault;
using testing::CapturedAreaLog;

// The scripted faults are used up one per exchange, so their number picks the step that fails:
// {None, None, NoReply} answers the echo and the firmware info and drops the hardware info. The
// remaining cases change what the sensor reports instead.
TEST(AreaLogOfIdentification, TheLastLineSaysWhyTheSensorWasRefused) {
  const struct {
    const char* name;
    std::function<void(sim::SensorConfig&)> setUp;
    const char* last;
  } cases[] = {
      {"echo unanswered", [](auto& c) { c.scriptedFaults = {Fault::NoReply}; },
       "COM1: no echo (timeout)"},
      {"firmware info", [](auto& c) { c.scriptedFaults = {Fault::None, Fault::NoReply}; },
       "refused: no firmware info of at least 72 bytes"},
      {"foreign family", [](auto& c) { c.firmwareInfo = "TORIX-RL.V3.10 01.02.2012 X"; },
       "refused: firmware type \"TORIX-RL.V3   01.02.2012\" is not TORIX-CAM"},
      {"hardware info", [](auto& c) { c.scriptedFaults = {Fault::None, Fault::None, Fault::NoReply}; },
       "refused: no hardware info"},
      {"old firmware", [](auto& c) { c.hardware.firmwareVersion = 399; },
       "refused: firmware version 399 outside 400..409"},
      {"calibration page",
       [](auto& c) { c.scriptedFaults = {Fault::None, Fault::None, Fault::None, Fault::NoReply}; },
       "calibration page not read: not identified"},
      {"identified", [](auto&) {},
       "identified: TORIX-CAM.V4   17.03.2016, serial 1234, parameter set read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LinkRig rig;
    // Set before the line is opened, so the sensor behaves this way from the first exchange on.
    c.setUp(rig.sensor.Config());
    rig.OpenSerial();
    CapturedAreaLog log({LogArea::Identify});
    (void)IdentifySensor(rig.app);
    const std::vector<std::string> lines = log.Lines(LogArea::Identify);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last);
    // Count() takes in the lines of all areas; a line from an area that was not switched on would
    // make it larger than the Identify list.
    EXPECT_EQ(log.Count(), lines.size()) << "only the area switched on";
  }
}

// Two ways for the loop to end, each on its own rig: the stop button, and a sensor that falls
// silent.
TEST(AreaLogOfLoops, StartAndEndAreOneLineEachWithTheCyclesAndWhy) {
  {
    testing::LoopRig rig;
    CapturedAreaLog log({LogArea::Loop});
    rig.Press("BTNStop", 0.1);
    rig.Run();
    const std::vector<std::string> lines = log.Lines(LogArea::Loop);
    ASSERT_EQ(lines.size(), 2u) << "not a line per cycle";
    EXPECT_EQ(lines[0], "measurement loop started");
    // The number of cycles depends on timing, so only the text around it is fixed; the last check
    // rules out a loop that ended before its first cycle.
    EXPECT_TRUE(lines[1].starts_with("measurement loop ended after ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" cycles: stopped")) << lines[1];
    EXPECT_NE(lines[1], "measurement loop ended after 0 cycles: stopped");
  }
  {
    testing::LoopRig rig;
    CapturedAreaLog log({LogArea::Loop});
    // Posted for 0.02 s, so the loop is already running when the sensor stops answering. That puts
    // the link line between start and end.
    rig.ui.Post([&] {
      rig.sensor.Config().rateFault = Fault::NoReply;
      rig.sensor.Config().faultRate = 1.0;
    }, 0.02);
    rig.Run();
    const std::vector<std::string> lines = log.Lines(LogArea::Loop);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "link lost: No answer from the sensor for 1.5 s");
    EXPECT_TRUE(lines[2].ends_with(" cycles: link lost")) << lines[2];
  }
}

// Both presses are queued before Run(): the teach at 0.05 s is served before the stop at 0.2 s
// ends the loop. The loop's area names the request, while its outcome goes to the Params area.
TEST(AreaLogOfLoops, RequestsServedByTheLoopAreNamed) {
  testing::LoopRig rig;
  CapturedAreaLog log({LogArea::Loop, LogArea::Params});
  rig.Press("ButtonTeach", 0.05);
  rig.Press("BTNStop", 0.2);
  rig.Run();
  const std::vector<std::string> loop = log.Lines(LogArea::Loop);
  ASSERT_EQ(loop.size(), 3u);
  EXPECT_EQ(loop[1], "serving requests: teach");
  EXPECT_EQ(log.Lines(LogArea::Params), std::vector<std::string>{"teach: ok"});
}

TEST(AreaLogOfRecorder, ARecordingSaysHowItStartedAndEndedAndWhyItFailed) {
  {
    testing::RecorderRig rig;
    CapturedAreaLog log({LogArea::Recorder});
    ASSERT_TRUE(rig.ui.Click("CBTNStartRecord"));
    // Read straight after the click, so the recording has to be complete by the time Click
    // returns.
    EXPECT_EQ(log.Lines(LogArea::Recorder),
              (std::vector<std::string>{
                  "recording started: mode 0, interval 1 s, 3 samples, " + rig.RecordPath(),
                  "recording ended: completed, 3 samples written"}));
  }
  {
    testing::RecorderRig rig;
    // The folder "gone" does not exist, so the file cannot be created. The start line is logged
    // all the same, and the end line carries the system's text for the error.
    rig.app.recorder.recordFilePath = (rig.dir / "gone" / "RECORD.DAT").string();
    CapturedAreaLog log({LogArea::Recorder});
    rig.ui.Click("CBTNStartRecord");
    const std::vector<std::string> lines = log.Lines(LogArea::Recorder);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "recording ended: file failed, 0 samples written, No such file or directory");
  }
}

}  // namespace
}  // namespace torix
