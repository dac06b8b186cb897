/*
 * Sends single commands to the sensor and checks the bytes that go out, the values taken from the
 * answer and the status text. A simulated sensor answers on the rig's serial or TCP link, except
 * in the teach test, where a prepared reply is queued before the call that waits for it. Each call
 * returns its link result directly, and a failed one must leave the stored teach value alone.
 */
#include <gtest/gtest.h>

#include "calib/calib_command.h"
#include "params/teach_reset.h"
#include "protocol/commands.h"
#include "tests/behaviour/link_rig.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

using testing::LinkRig;

std::vector<uint8_t> Reply(uint8_t command, std::vector<uint8_t> payload) {
  return MakeFrame(command, 0, payload.data(), static_cast<uint16_t>(payload.size()));
}

TEST(SingleCommands, TeachTakesTheSetpointFromTheReply) {
  LinkRig rig;
  rig.ui.SetComOpenResult(2, 0);
  rig.OpenSerial(2);  // no sensor there: the test answers
  // The slope is micrometres per pixel times 16384, so 2048000 means 125. The reply bytes 00 02
  // are low byte first, which makes the setpoint 0x0200 = 512, and 512 x 125 um gives the 64.0 mm
  // checked below.
  rig.app.sensor.params.set.umSlope = 2048000;
  rig.ReplyLater(2, Reply(cmd::kTeach, {0x00, 0x02}));

  EXPECT_TRUE(TeachSetpoint(rig.app.sensor).ok());
  ASSERT_FALSE(rig.ui.Serial(2).writes.empty());
  EXPECT_EQ(rig.ui.Serial(2).writes.back().size(), 8u);  // the header alone
  EXPECT_EQ(rig.ui.Serial(2).writes.back()[1], cmd::kTeach);
  EXPECT_EQ(rig.app.sensor.params.set.teachValue, 512);
  EXPECT_EQ(rig.ui.GetCtrlInt("NEDITTeach"), 512);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), 64.0);
  EXPECT_EQ(rig.ui.Graph("positionGraph").cursors.at(1).x, 512.0);
  EXPECT_EQ(rig.ui.Graph("positionGraph").cursors.at(1).y, 0.75);
  EXPECT_EQ(rig.Status(), "TEACH new setpoint value ... -> Ok!");

  // A reply without the setpoint must not teach 0.
  rig.ReplyLater(2, Reply(cmd::kTeach, {}));
  // An empty payload is returned as ShortReply, distinct from Timeout, although the status line
  // shows the time-out text. The earlier 512 has to survive.
  EXPECT_EQ(TeachSetpoint(rig.app.sensor).error(), LinkError::ShortReply);
  EXPECT_EQ(rig.app.sensor.params.set.teachValue, 512);
  EXPECT_EQ(rig.Status(), "Teach-Error:Timeout RS232-Line!");
}

TEST(SingleCommands, SuccessAndFailureTextsByTransport) {
  struct Case {
    const char* name;
    LinkResult (*run)(App&);
    uint8_t command;
    const char* ok;
    const char* rs232Error;
    const char* tcpError;
  };
  const Case cases[] = {
      {"teach", [](App& a) { return TeachSetpoint(a.sensor); }, cmd::kTeach, "TEACH new setpoint value ... -> Ok!",
       "Teach-Error:Timeout RS232-Line!", "Teach-Error:Timeout TCP-Server-error!"},
      {"reset", [](App& a) { return ResetOutputs(a.sensor); }, cmd::kResetOutputs, "RESET analog/digital output ... -> Ok!",
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!"},
      {"calib stop", [](App& a) { return SendCalibCommand(a.sensor, kCalibStop); }, cmd::kCalibration,
       "STOP calibration ... -> Ok!", "Reset-Error:Timeout RS232-Line!",
       "Reset-Error:Timeout TCP-Server-error!"},
      {"calib start", [](App& a) { return SendCalibCommand(a.sensor, kCalibStart); },
       cmd::kCalibration, "START calibration ... -> Ok!", "Reset-Error:Timeout RS232-Line!",
       "Reset-Error:Timeout TCP-Server-error!"},
  };
  for (const Case& c : cases) {
    for (const bool tcp : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (tcp ? " tcp" : " rs232"));
      // A new rig for each pass keeps the fault scripted below from reaching the next one.
      LinkRig rig;
      if (tcp) {
        rig.ConnectTcp();
      } else {
        rig.OpenSerial();
      }
      EXPECT_TRUE(c.run(rig.app).ok());
      EXPECT_EQ(rig.Status(), c.ok);
      EXPECT_EQ(rig.app.sensor.session.lastHeader.command, c.command);

      const uint16_t teachBefore = rig.app.sensor.params.set.teachValue;
      // The first call has succeeded by now, so the remembered teach value already includes its
      // effect; the unanswered second call must not change it.
      rig.sensor.Config().scriptedFaults.push_back(sim::Fault::NoReply);
      EXPECT_EQ(c.run(rig.app).error(), LinkError::Timeout);
      EXPECT_EQ(rig.Status(), tcp ? c.tcpError : c.rs232Error);
      EXPECT_EQ(rig.app.sensor.params.set.teachValue, teachBefore);
    }
  }
}

TEST(SingleCommands, CalibrationModesOnTheWire) {
  LinkRig rig;
  rig.OpenSerial();
  rig.app.sensor.params.set.umSlope = 125 * 16384;  // 125 um per pixel

  EXPECT_TRUE(SendCalibCommand(rig.app.sensor, kCalibStart).ok());
  EXPECT_TRUE(rig.sensor.CalibrationActive());
  EXPECT_TRUE(SendCalibCommand(rig.app.sensor, kCalibSave).ok());
  // This refers into the list of recorded writes, which the next command extends and may move, so
  // the frame is checked before anything else is sent.
  const std::vector<uint8_t>& save = rig.ui.Serial(1).writes.back();
  ASSERT_EQ(save.size(), 12u);
  EXPECT_EQ(save[1], cmd::kCalibration);
  EXPECT_EQ(ReadU16(save.data() + 2), 2);
  // A save carries the slope after the 8 header bytes, low byte first: 125 x 16384 = 2048000 =
  // 0x1F4000.
  EXPECT_EQ(std::vector<uint8_t>(save.begin() + 8, save.end()),
            (std::vector<uint8_t>{0x00, 0x40, 0x1F, 0x00}));
  EXPECT_EQ(rig.Status(), "SAVE calibration ... -> Ok!");

  // Anything unknown goes out as a stop.
  EXPECT_TRUE(SendCalibCommand(rig.app.sensor, kCalibStart).ok());
  EXPECT_TRUE(SendCalibCommand(rig.app.sensor, 7).ok());
  const std::vector<uint8_t>& stop = rig.ui.Serial(1).writes.back();
  // A stop has mode 0 and no payload, so the frame is the header alone.
  EXPECT_EQ(stop.size(), 8u);
  EXPECT_EQ(ReadU16(stop.data() + 2), 0);
  EXPECT_FALSE(rig.sensor.CalibrationActive());
  EXPECT_EQ(rig.Status(), "STOP calibration ... -> Ok!");
}

}  // namespace
}  // namespace torix
