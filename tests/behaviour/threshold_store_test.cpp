/*
 * Checks how the AUTO video threshold is stored in the sensor. The save button asks for
 * confirmation, sends the slider value with the RAM or EEPROM command, then requests a video frame
 * to fetch the sensor's threshold curve. StoreRig fills the preview curve with a marker value, so
 * the tests can tell whether the curve in use came from the sensor, from the preview, or was left
 * untouched.
 */
#include "params/threshold_store.h"

#include <gtest/gtest.h>

#include "protocol/commands.h"
#include "tests/behaviour/controls_rig.h"

namespace torix {
namespace {

// The controls rig in AUTO threshold mode.
struct StoreRig : testing::ControlsRig {
  StoreRig() {
    app.params.set.videoThdMode = 1;
    ParaToGui(app);
    // Filled after ParaToGui, so the marker stands whatever that call does to the preview.
    app.params.scaledThdCurve.fill(77);  // what the slider previewed last
  }
  void UseTcp() {
    // The transport, address and port must be in the session first, as the connect call is given
    // nothing but the app.
    app.session.transportKind = kTcp;
    app.session.serverAddress = testing::kSensorAddress;
    app.session.tcpPort = testing::kSensorPort;
    (void)ConnectTcpLink(app);
  }
  // Every frame the program sent on the active transport: {command, parameter}.
  std::vector<std::pair<int, int>> Sent() {
    std::vector<std::pair<int, int>> sent;
    const auto& writes = app.session.transportKind == kTcp
                             ? ui.Tcp(app.session.tcpHandle)->writes
                             : ui.Serial(1).writes;
    // The parameter travels low byte first in bytes 2 and 3: 0x37 and 0x00 give 55, while 0x2C and
    // 0x01 give 300.
    for (const auto& f : writes) sent.emplace_back(f[1], f[2] | f[3] << 8);
    return sent;
  }
};

TEST(ThresholdStore, DecliningTheQuestionSendsNothing) {
  StoreRig rig;
  const size_t before = rig.Writes().size();
  rig.ui.SetCtrlAttr("GRAPHVideo", Attr::Visible, 0);
  rig.ui.QueueConfirm(0);
  rig.ui.SetCtrlInt("SLIDEVideoThreshold", 55);
  rig.ui.Click("CBTNSaveThreshold");
  ASSERT_EQ(rig.ui.Confirms().size(), 1u);
  EXPECT_EQ(rig.ui.Confirms()[0].title, "ATTENTION!");
  EXPECT_EQ(rig.ui.Confirms()[0].text, "Light measureing section must be uncovered!");
  EXPECT_EQ(rig.Writes().size(), before);
  // Still the value from before the slider moved to 55, so a declined save leaves the parameter
  // set alone as well as the link.
  EXPECT_EQ(rig.app.params.set.videoThdAuto, 70);
  EXPECT_EQ(rig.app.params.autoThdCurve, SampleTable{});
  EXPECT_TRUE(rig.Visible("GRAPHVideo"));  // the profile is in view while the user decides
}

TEST(ThresholdStore, StoresWhereTheSwitchSaysThenShowsTheSensorsCurve) {
  struct Case {
    int targetSwitch, command;
    const char* status;
  } const cases[] = {
      {1, cmd::kThresholdToRam, "SAVE video-threshold to RAM ... -> Ok!"},
      {0, cmd::kThresholdToEeprom, "SAVE video-threshold to EEPROM ... -> Ok!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    StoreRig rig;
    const size_t before = rig.Sent().size();
    rig.ui.QueueConfirm(1);
    rig.ui.SetCtrlInt("BINSWTarget", c.targetSwitch);
    rig.ui.SetCtrlInt("SLIDEVideoThreshold", 55);
    const double start = rig.ui.Timer();
    rig.ui.Click("CBTNSaveThreshold");

    const auto sent = rig.Sent();
    // Exactly two frames belong to a save: the store command carrying 55, then the video request
    // with parameter 1.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before], (std::pair{c.command, 55}));
    EXPECT_EQ(sent[before + 1], (std::pair{int{cmd::kVideo}, 1}));
    EXPECT_GE(rig.ui.Timer() - start, 0.2);
    EXPECT_EQ(rig.app.params.set.videoThdAuto, 55);
    EXPECT_EQ(rig.Status(), c.status);
    // The sensor's curve, not the preview, is the one in use and drawn.
    const auto curve = rig.sensor.StoredCurve(c.command == cmd::kThresholdToEeprom);
    // Without this difference the next check would also pass if the preview had simply stayed in
    // use.
    EXPECT_NE(curve, rig.app.params.scaledThdCurve);
    EXPECT_EQ(rig.app.params.autoThdCurve, curve);
    const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[1].y[128], curve[128]);
  }
}

TEST(ThresholdStore, FailuresNameTheTransportAndKeepTheCurveInUse) {
  struct Case {
    bool tcp;
    // Faults are used up one per request, so the first entry meets the store and the second the
    // read-back. None followed by NoReply therefore lets the store succeed and only the read-back
    // time out.
    std::deque<sim::Fault> faults;
    const char* status;
    // True where the read-back gets its reply. That includes the cases whose store timed out,
    // because the curve is requested even then.
    bool readBack;
  } const cases[] = {
      {false, {sim::Fault::NoReply}, "VTHD-Write-Error:Timeout RS232-Line!", true},
      {true, {sim::Fault::NoReply}, "VTHD-Write-Error:Timeout TCP-Server-error!", true},
      // A read-back that fails is reported, not hidden behind the store's success.
      {false, {sim::Fault::None, sim::Fault::NoReply}, "Timeout RS232-Line!", false},
      {true, {sim::Fault::None, sim::Fault::NoReply}, "TCP-Server-error!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    StoreRig rig;
    if (c.tcp) rig.UseTcp();
    // Set by hand, so that the final check can see whether the failure left the transfer running
    // or ended it.
    rig.app.transfer.state = TransferState::Running;
    rig.sensor.Config().scriptedFaults = c.faults;
    rig.ui.QueueConfirm(1);
    rig.ui.SetCtrlInt("BINSWTarget", 1);
    rig.ui.Click("CBTNSaveThreshold");
    EXPECT_EQ(rig.Status(), c.status);
    // Without the sensor's curve the preview stays the curve in use.
    const SampleTable expected = c.readBack ? rig.sensor.StoredCurve(false) : rig.app.params.scaledThdCurve;
    EXPECT_EQ(rig.app.params.autoThdCurve, expected);
    // A failed read-back also ends a running transfer.
    EXPECT_EQ(rig.app.transfer.state, c.readBack ? TransferState::Running : TransferState::Idle);
  }
}

TEST(ThresholdStore, RefusedWhileAnotherExchangeWaitsForItsReply) {
  StoreRig rig;
  rig.sensor.Config().scriptedFaults = {sim::Fault::DelayedReply};
  std::string seen;
  // Starts at 1 so that the 0 expected below can only come from the posted callback having run,
  // which also shows that the refusal comes before the question is asked.
  size_t confirms = 1;
  rig.ui.Post(
      [&] {
        rig.ui.Click("CBTNSaveThreshold");
        seen = rig.Status();
        confirms = rig.ui.Confirms().size();
      },
      0.1);
  rig.ui.Click("BTNGet");
  EXPECT_EQ(seen, "Link busy - video-threshold not saved!");
  EXPECT_EQ(confirms, 0u);
  EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
}

}  // namespace
}  // namespace torix
