// Losing the sensor during Run or Video, and finding it again with one press.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "monitor/transfer_loop.h"
#include "tests/behaviour/recorder_rig.h"

namespace torix::testing {
namespace {

constexpr uint32_t kRed = 0xFF0000;
// Dimming marks these as holding an old reading; both helpers below walk this list.
constexpr const char* kReadouts[] = {"measValuePixelDisplay", "measValueMmDisplay",
                                     "leftEdgeDisplay", "rightEdgeDisplay", "scanRateDisplay"};

// A loop runs inside the press that starts it, so a test posts the fault or the Stop click before
// pressing and checks the outcome once Press returns.
struct LostSensorRig : RecorderRig {
  // Button-down and commit are separate events, fired in the order a real click gives; the Teach
  // test further down fires just the first to imitate a press without a release.
  void Press(const std::string& button) {
    ui.Fire(button, Event::LeftButtonDown);
    ui.Fire(button, Event::Commit);
  }
  // Run (or Video) until Stop comes `afterS` later.
  void RunFor(const std::string& button, double afterS) {
    // Stop has to be queued before Press, which returns after the loop has ended. The time goes to
    // PostFire unchanged: a fresh rig passes 0.1, while a test whose clock has already moved on
    // passes Timer() + 1.0.
    ui.PostFire("BTNStop", Event::LeftButtonDown, 0, 0, afterS);
    Press(button);
  }
  void Silence(bool silent) {
    // A rate of 1.0 makes the simulated sensor leave requests unanswered; 0.0 brings it back, and
    // the fault kind that stays set then has no effect.
    sensor.Config().rateFault = sim::Fault::NoReply;
    sensor.Config().faultRate = silent ? 1.0 : 0.0;
  }
  std::vector<std::string> Log() { return ui.TextBoxLines("connectionLog"); }
  std::string LastLogLine() {
    // Searches from the end because the text box can finish with an empty line; a log with nothing
    // but empty lines gives an empty string.
    const auto lines = Log();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (!it->empty()) return *it;
    }
    return {};
  }
  // Not the opposite of ReadoutsShown: with some readouts dimmed and others not, both return
  // false, so a half-done update fails either check.
  bool ReadoutsGreyed() {
    for (const char* c : kReadouts) {
      if (!Dimmed(c)) return false;
    }
    return true;
  }
  bool ReadoutsShown() {
    for (const char* c : kReadouts) {
      if (Dimmed(c)) return false;
    }
    return true;
  }
  uint32_t Colour(const std::string& c) {
    return static_cast<uint32_t>(ui.GetCtrlAttr(c, Attr::TextColor));
  }
  // Frames the program wrote since `from`, by command, on either transport.
  std::vector<uint8_t> Commands(size_t from = 0) {
    std::vector<uint8_t> c;
    const auto& writes = ui.Serial(1).writes;
    // Byte 1 of a written frame is its command. `from` counts earlier writes, so a size of 12
    // taken before an action makes the result start with the thirteenth frame.
    for (size_t i = from; i < writes.size(); ++i) c.push_back(writes[i][1]);
    return c;
  }
};

// "HH:MM:SS what"
bool IsTimedLine(const std::string& line, const std::string& what) {
  // The prefix is nine characters, as in "12:34:56 ". The length test comes first because
  // substr(9) throws on a shorter line. The pattern checks digits and colons, not that the time is
  // a real one.
  return line.size() > 9 && std::regex_match(line.substr(0, 9), std::regex(R"(\d\d:\d\d:\d\d )")) &&
         line.substr(9) == what;
}

TEST(LostSensor, TheLogSaysWhatHappenedAndTheReadoutsTurnGrey) {
  struct Case {
    const char* name;
    const char* loop;
    bool tcp;
    bool closedBySensor;
    const char* logLine;
    const char* status;
  };
  const Case cases[] = {
      {"serial sensor silent", "BTNRun", false, false, "No answer from the sensor for 1.5 s (COM1)",
       "Timeout RS232 Line!"},
      {"network sensor silent", "BTNRun", true, false, "No answer from the sensor for 2 s (10.0.0.5:5000)",
       "Timeout TCP-Server-error!"},
      {"network sensor closed", "BTNRun", true, true, "Connection closed by the sensor (10.0.0.5:5000)",
       "Timeout TCP-Server-error!"},
      {"network sensor closed, video", "BTNVideo", true, true,
       "Connection closed by the sensor (10.0.0.5:5000)",
       "Timeout TCP-Server-error!"},
      {"serial sensor silent, video", "BTNVideo", false, false,
       "No answer from the sensor for 1.5 s (COM1)", "Timeout RS232 Line!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LostSensorRig rig;
    if (c.tcp) rig.UseTcp();
    // Posted before the press so that it strikes while the loop is running. Over TCP, silence and
    // a closed connection share one status text, so the log line has to tell them apart.
    rig.ui.Post([&] {
      if (c.closedBySensor) {
        rig.ui.DropTcp();
      } else {
        rig.Silence(true);
      }
    }, 0.05);
    rig.Press(c.loop);
    EXPECT_EQ(rig.app.transfer.state, TransferState::LinkFailed);
    EXPECT_TRUE(IsTimedLine(rig.LastLogLine(), c.logLine)) << rig.LastLogLine();
    // The system's own texts stay.
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
    EXPECT_EQ(rig.Colour("statusLine"), kRed);
    EXPECT_EQ(rig.Colour("connectionLog"), kRed);
    EXPECT_TRUE(rig.ReadoutsGreyed());
    // No verdict colour for a value that may be old.
    EXPECT_EQ(rig.ui.GetCtrlAttr("measValuePixelDisplay", Attr::TextBgColor), 0xA0A0A0);
    // Later tests build on this flag: with it set, the next press on Run reconnects before it
    // measures.
    EXPECT_TRUE(rig.app.transfer.linkLost);
  }
}

TEST(LostSensor, OnePressOnRunFindsTheSensorAgainAndRuns) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "rs232");
    LostSensorRig rig;
    if (tcp) rig.UseTcp();
    rig.ui.Post([&] {
      if (tcp) {
        rig.ui.DropTcp();
      } else {
        rig.Silence(true);
      }
    }, 0.05);
    rig.Press("BTNRun");
    ASSERT_TRUE(rig.ReadoutsGreyed());
    const size_t logBefore = rig.Log().size();

    rig.Silence(false);  // the sensor is back
    const size_t from = rig.Commands().size();
    rig.RunFor("BTNRun", rig.ui.Timer() + 1.0);

    const std::vector<std::string> log = rig.Log();
    const std::vector<std::string> added(log.begin() + static_cast<long>(logBefore), log.end());
    // Has to be an ASSERT, because the fixed indexes 0 and 1 below would read past the end of a
    // shorter list.
    ASSERT_GE(added.size(), 3u);
    EXPECT_TRUE(IsTimedLine(added[0], "Connecting again with the stored settings ..."))
        << added[0];
    EXPECT_EQ(added[1], tcp ? "TCP-server-connect successful!" : "RS232 open-com-port: successful!");
    EXPECT_NE(std::find(added.begin(), added.end(), "Echo Check - Line Ok!"), added.end());
    if (tcp) {
      EXPECT_EQ(rig.app.session.tcpConnected, 1);
    } else {
      // Identified first, then measured.
      const std::vector<uint8_t> sent = rig.Commands(from);
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.front(), cmd::kEcho);
      EXPECT_EQ(sent.back(), cmd::kMeasurement);
    }
    EXPECT_EQ(rig.Status(), "Data-Transfer Stopped!");
    EXPECT_EQ(rig.Colour("statusLine"), 0x000000u);
    EXPECT_TRUE(rig.ReadoutsShown());
    const auto verdict = static_cast<uint32_t>(rig.ui.GetCtrlAttr("measValuePixelDisplay", Attr::TextBgColor));
    // Red or green both pass: the test asks for a fresh verdict in place of the grey, not for a
    // particular measured value.
    EXPECT_TRUE(verdict == 0xFF0000u || verdict == 0x008000u) << verdict;
    EXPECT_FALSE(rig.app.transfer.linkLost);
    EXPECT_GT(rig.ui.GetCtrlInt("measValuePixelDisplay"), 0);
  }
}

TEST(LostSensor, ASensorStillGoneKeepsTheLoopFromStartingAndSaysSo) {
  LostSensorRig rig;
  rig.UseTcp();
  rig.ui.Post([&] { rig.ui.DropTcp(); }, 0.05);
  rig.Press("BTNRun");
  // Set after the first run, which needed a working connection; from here a connect attempt is
  // refused.
  rig.ui.SetTcpConnectResult(kSensorAddress, kSensorPort, tcp_error::kFailedToConnect);
  // Leaves the Connection page, so the page check below proves that the second press brought it
  // forward and not the first.
  rig.ui.SetActiveTabPage(kMainTab, kTabEvaluation);
  rig.Press("BTNRun");
  EXPECT_EQ(rig.LastLogLine(), "FailedToConnect (10.0.0.5:5000: connection refused)");
  EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
  EXPECT_EQ(rig.Colour("statusLine"), kRed);
  EXPECT_EQ(rig.Colour("connectionLog"), kRed);
  EXPECT_TRUE(rig.ReadoutsGreyed());
  // The next press tries again.
  EXPECT_TRUE(rig.app.transfer.linkLost);
  EXPECT_FALSE(rig.Dimmed("BTNRun"));
}

// After a loop lost the link nothing serves a request: every feature that
// needs the sensor talks to it at once.
TEST(LostSensor, AfterALostLinkEveryRequestGoesOutAtOnce) {
  // `act` is one user action; `command` and `parameter` are what its first frame must carry. The
  // three calibration cases share one command and differ in the parameter: 1 start, 2 save, 0
  // stop.
  struct Case {
    const char* name;
    std::function<void(LostSensorRig&)> act;
    uint8_t command;
    int parameter;
  };
  const Case cases[] = {
      {"send", [](LostSensorRig& r) { r.Press("BTNSend"); }, cmd::kWriteRam, 0},
      {"get", [](LostSensorRig& r) { r.Press("BTNGet"); }, cmd::kReadRam, 0},
      {"teach", [](LostSensorRig& r) { r.Press("ButtonTeach"); }, cmd::kTeach, 0},
      {"reset",
       [](LostSensorRig& r) {
         r.ui.SetCtrlAttr("ButtonReset", Attr::Visible, 1);
         r.Press("ButtonReset");
       },
       cmd::kResetOutputs, 0},
      {"calibration start",
       [](LostSensorRig& r) {
         // Queued before the box is ticked, so that a measurement loop begun by the tick ends 0.2
         // s later and the handler returns.
         r.ui.PostFire("BTNStop", Event::LeftButtonDown, 0, 0, r.ui.Timer() + 0.2);
         r.ui.SetCtrlInt("CheckActivateCalib", 1);
         r.ui.Fire("CheckActivateCalib", Event::ValueChanged);
       },
       cmd::kCalibration, 1},
      {"calibration save",
       [](LostSensorRig& r) {
         r.app.calib.newSlope = 125.0;
         r.ui.SetCtrlAttr("ButtonRefreshCalib", Attr::Dimmed, 0);
         r.Press("ButtonRefreshCalib");
       },
       cmd::kCalibration, 2},
      {"calibration stop",
       [](LostSensorRig& r) {
         r.ui.SetCtrlAttr("ButtonDiscardCalib", Attr::Dimmed, 0);
         r.Press("ButtonDiscardCalib");
       },
       cmd::kCalibration, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LostSensorRig rig;
    rig.ui.Post([&] { rig.Silence(true); }, 0.05);
    rig.Press("BTNRun");
    ASSERT_EQ(rig.app.transfer.state, TransferState::LinkFailed);
    rig.Silence(false);
    const size_t from = rig.ui.Serial(1).writes.size();
    c.act(rig);
    const auto& writes = rig.ui.Serial(1).writes;
    ASSERT_GT(writes.size(), from);
    // The very first new frame must be the request itself. An echo ahead of it, as Run sends when
    // it reconnects, would fail here.
    EXPECT_EQ(writes[from][1], c.command);
    EXPECT_EQ(ReadU16(writes[from].data() + 2), c.parameter);
    const TransferRecord& t = rig.app.transfer;
    for (const PendingRequest request : kPendingRequestOrder) {
      EXPECT_FALSE(t.pending.Raised(request));
    }
  }
}

TEST(LostSensor, GetWithTheSensorStillGoneFailsWithItsOwnText) {
  LostSensorRig rig;
  rig.ui.Post([&] { rig.Silence(true); }, 0.05);
  rig.Press("BTNRun");
  // The sensor stays silent for both presses. Get's text is spelled differently from the loop's
  // "Timeout RS232 Line!", so the status check cannot pass on what the lost run left behind.
  rig.Press("BTNGet");
  EXPECT_EQ(rig.Status(), "Timeout-RS-232...");
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Get));
}

// A press dragged off the Teach button while nothing runs leaves no teach
// behind for the next Run.
TEST(LostSensor, TeachPressWithoutReleaseLeavesNoRequest) {
  LostSensorRig rig;
  rig.ui.Fire("ButtonTeach", Event::LeftButtonDown);
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Teach));
  rig.RunFor("BTNRun", 0.1);
  for (uint8_t c : rig.Commands()) EXPECT_NE(c, cmd::kTeach);
}

// The connection page that a lost link brought forward gives way to the
// page the user was on once Connect has found the sensor again; a page the
// user chose in between stays.
TEST(LostSensor, AReconnectFromTheConnectionPageBringsThePreviousPageBack) {
  for (const bool userMoved : {false, true}) {
    SCOPED_TRACE(userMoved ? "user chose a page meanwhile" : "straight back");
    LostSensorRig rig;
    rig.ui.SetActiveTabPage(kMainTab, kTabLight);
    rig.ui.Post([&] { rig.Silence(true); }, 0.05);
    rig.Press("BTNRun");
    ASSERT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
    if (userMoved) {
      // Two page changes that end where they began. The visible page is the same as without them,
      // so the different outcome must come from the program noticing the events.
      rig.ui.Fire(kMainTab, Event::TabChanged, kTabRecorder);
      rig.ui.Fire(kMainTab, Event::TabChanged, kTabConnection);
    }
    rig.Silence(false);
    ASSERT_TRUE(rig.ui.Click("CBTNTryToConnect"));
    ASSERT_FALSE(rig.Dimmed("BTNRun")) << rig.Status();
    EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), userMoved ? kTabConnection : kTabLight);
  }
}

}  // namespace
}  // namespace torix::testing
