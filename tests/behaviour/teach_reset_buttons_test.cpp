/*
 * Checks what the teach and reset buttons do in three situations: an idle window, a running
 * transfer, and a link still waiting for another reply. Idle presses send the command at once,
 * presses during a transfer only raise a pending request for the loop to serve, and presses on a
 * busy link are refused with a status text. The earlier tests drive single button events through
 * ControlsRig, while the last two let LoopRig run the real loop against presses scheduled on its
 * clock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "monitor/transfer_loop.h"
#include "protocol/commands.h"
#include "tests/behaviour/controls_rig.h"
#include "tests/behaviour/loop_rig.h"

namespace torix {
namespace {

using testing::ControlsRig;

// The taught value must end up the same in the sensor, the parameter set, the teach field and
// cursor 1 of the graph. The leftover request must be cleared too, or the next loop would teach a
// second time.
TEST(TeachResetButtons, TeachAtOnceWhileIdleMovesTheSetpointAndItsCursor) {
  ControlsRig rig;
  rig.sensor.Config().ram.teachValue = 100;
  rig.app.transfer.pending.Raise(PendingRequest::Teach);  // a press that never got its release
  rig.ui.Click("ButtonTeach");
  EXPECT_EQ(rig.LastCommand(), cmd::kTeach);
  const uint16_t taught = rig.sensor.Config().ram.teachValue;
  EXPECT_NE(taught, 100);  // the object's position, not the old setpoint
  EXPECT_EQ(rig.app.params.set.teachValue, taught);
  EXPECT_EQ(rig.Shown("NEDITTeach"), taught);
  const auto& cursor = rig.ui.Graph("positionGraph").cursors.at(1);
  EXPECT_EQ(cursor.x, taught);
  EXPECT_EQ(cursor.y, 0.75);
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Teach));
  EXPECT_EQ(rig.Status(), "TEACH new setpoint value ... -> Ok!");
}

TEST(TeachResetButtons, WhileATransferRunsBothButtonsOnlyRaiseTheirRequests) {
  ControlsRig rig;
  rig.app.params.set.analogMode = 1;
  rig.ui.SetCtrlAttr("ButtonReset", Attr::Visible, 1);
  // The state is set by hand and no loop runs behind it, so nothing serves the requests and the
  // flags can be read after each event.
  rig.app.transfer.state = TransferState::Running;
  const size_t sent = rig.Writes().size();

  // The press alone raises the teach request, before any release.
  rig.ui.Fire("ButtonTeach", Event::LeftButtonDown);
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Teach));
  // The loop served it between press and release.
  rig.app.transfer.pending.Lower(PendingRequest::Teach);
  rig.ui.Fire("ButtonTeach", Event::Commit);
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Teach));  // so the release asks again

  rig.ui.Click("ButtonReset");
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Reset));
  EXPECT_EQ(rig.Writes().size(), sent);
}

TEST(TeachResetButtons, ResetAtOnceWhileIdle) {
  ControlsRig rig;
  rig.ui.SetCtrlAttr("ButtonReset", Attr::Visible, 1);
  // Stands for a leftover request, which the direct reset has to clear.
  rig.app.transfer.pending.Raise(PendingRequest::Reset);
  rig.ui.Click("ButtonReset");
  EXPECT_EQ(rig.LastCommand(), cmd::kResetOutputs);
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Reset));
  EXPECT_EQ(rig.Status(), "RESET analog/digital output ... -> Ok!");
}

TEST(TeachResetButtons, RefusedWhileAnotherExchangeWaitsForItsReply) {
  ControlsRig rig;
  rig.ui.SetCtrlAttr("ButtonReset", Attr::Visible, 1);
  rig.sensor.Config().scriptedFaults = {sim::Fault::DelayedReply};
  std::vector<std::string> seen;
  // Posted before the Get, because that click returns only once its exchange is over. The callback
  // runs at 0.1 s inside the wait, and it copies the status texts there since the Get writes its
  // own afterwards.
  rig.ui.Post(
      [&] {
        rig.ui.Click("ButtonTeach");
        seen.push_back(rig.Status());
        rig.ui.Click("ButtonReset");
        seen.push_back(rig.Status());
      },
      0.1);
  rig.ui.Click("BTNGet");
  EXPECT_EQ(seen, (std::vector<std::string>{"Link busy - setpoint not taught!",
                                            "Link busy - outputs not reset!"}));
  ASSERT_EQ(rig.Writes().size(), 1u);
  EXPECT_EQ(rig.LastCommand(), cmd::kReadRam);
  // Refused, not parked: no later loop teaches or resets behind the user's back.
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Teach));
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Reset));
}

using testing::LoopRig;

TEST(TeachResetButtons, AResetDuringTheLoopGoesOutAfterItsNextFrame) {
  LoopRig rig;
  rig.ui.SetCtrlAttr("ButtonReset", Attr::Visible, 1);
  const size_t before = rig.Writes().size();
  rig.Press("ButtonReset", 0.05);
  rig.Press("BTNStop", 0.3);
  rig.Run();
  const auto all = rig.Commands();
  const std::vector<uint8_t> commands(all.begin() + static_cast<long>(before), all.end());
  ASSERT_EQ(std::count(commands.begin(), commands.end(), cmd::kResetOutputs), 1);
  const auto reset = std::find(commands.begin(), commands.end(), cmd::kResetOutputs);
  // Guards the step back to the preceding command, which would leave the vector if the reset came
  // first.
  ASSERT_NE(reset, commands.begin());
  EXPECT_EQ(*(reset - 1), cmd::kMeasurement);
  EXPECT_NE(std::find(reset, commands.end(), cmd::kMeasurement), commands.end());  // it ran on
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Reset));
}

TEST(TeachResetButtons, PressingTheAutoThresholdSliderEndsTheLoop) {
  LoopRig rig;
  rig.ui.SetCtrlInt("DROPvthdmode", 1);
  rig.ui.PostFire("SLIDEVideoThreshold", Event::LeftButtonDown, 0, 0, 0.05);
  rig.Press("BTNStop", 2.0);  // only if the press did not end it
  rig.Run();
  // The slider is pressed at 0.05 s and the fallback stop comes at 2.0 s, so a clock below 0.2 s
  // shows that the slider ended the loop.
  EXPECT_LT(rig.ui.Timer(), 0.2);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
}

}  // namespace
}  // namespace torix
