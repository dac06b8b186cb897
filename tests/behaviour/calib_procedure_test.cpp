// The calibration procedure: calibration mode, the new slope from a
// reference object, save, discard, the factory slope and the typed slope,
// with the link idle and with a transfer loop running.
#include <gtest/gtest.h>

#include "app/params/para_gui.h"
#include "calib/calib_command.h"
#include "calib_rig.h"
#include "protocol/commands.h"

namespace torix {
namespace {

using testing::CalibRig;

// Calibration mode switched by the user, as the window reports it.
void SetCalibrationBox(CalibRig& rig, int on) {
  rig.ui.SetCtrlInt("CheckActivateCalib", on);
  rig.ui.Fire("CheckActivateCalib", Event::ValueChanged);
}

void ExpectModeEnded(CalibRig& rig) {
  EXPECT_EQ(rig.ui.GetCtrlInt("CheckActivateCalib"), 0);
  EXPECT_FALSE(rig.Dimmed("CheckActivateCalib"));
  EXPECT_TRUE(rig.Dimmed("ButtonAcceptCalib"));
  EXPECT_TRUE(rig.Dimmed("ButtonRefreshCalib"));
  EXPECT_FALSE(rig.Dimmed("ButtonDiscardCalib"));
}

TEST(CalibProcedure, NewSlopeFromTheReferenceLength) {
  const struct {
    double referenceMm;
    uint16_t pixels;
    double newSlope;  // 7.0: unchanged
  } cases[] = {
      {50.0, 400, 125.0}, {0.1, 1000, 0.1}, {0.0, 400, 7.0}, {-5.0, 400, 7.0}, {50.0, 0, 7.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.referenceMm) + " mm / " + std::to_string(c.pixels) + " px");
    CalibRig rig;
    rig.app.calib.newSlope = 7.0;
    rig.ui.SetCtrlDouble("newSlopeIndicator", 7.0);
    rig.ui.SetCtrlDouble("refLengthNum", c.referenceMm);
    rig.app.measurement.measValue = c.pixels;
    rig.ui.SetCtrlText("statusLine", "before");
    const size_t sent = rig.Writes().size();
    rig.ui.SetCtrlAttr("ButtonAcceptCalib", Attr::Dimmed, 0);
    ASSERT_TRUE(rig.ui.Click("ButtonAcceptCalib"));
    EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, c.newSlope);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("newSlopeIndicator"), c.newSlope);
    EXPECT_EQ(rig.Status(), "before");
    EXPECT_EQ(rig.Writes().size(), sent);
  }
}

// Idle link: the save goes out at once, with the new slope as payload, and
// the measurement display switches to it.
TEST(CalibProcedure, SaveWithTheLinkIdle) {
  CalibRig rig;
  for (size_t i = 0; i < kVideoSamples; ++i) rig.app.identity.pixelAxis[i] = 4.0 * i;
  rig.app.params.set.upperTolerance = 8;
  rig.app.params.set.lowerTolerance = 4;
  rig.app.params.set.teachValue = 400;
  rig.ui.SetCtrlInt("unitSwitch", 1);
  rig.ui.SetCtrlInt("CheckActivateCalib", 1);
  rig.ui.SetCtrlAttr("ButtonRefreshCalib", Attr::Dimmed, 0);
  rig.app.calib.newSlope = 125.0;
  const size_t before = rig.Writes().size();

  ASSERT_TRUE(rig.ui.Fire("ButtonRefreshCalib", Event::LeftButtonDown));
  EXPECT_EQ(rig.Status(), "SAVE new calibration value to RAM ...");
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("NUMslope"), 125.0);
  EXPECT_DOUBLE_EQ(rig.app.calib.currentSlope, 125.0);
  EXPECT_EQ(rig.app.params.set.umSlope, 2048000u);
  ASSERT_TRUE(rig.ui.Fire("ButtonRefreshCalib", Event::Commit));

  ASSERT_EQ(rig.Writes().size(), before + 1);
  const std::vector<uint8_t>& frame = rig.Writes().back();
  ASSERT_EQ(frame.size(), 12u);
  EXPECT_EQ(frame[1], cmd::kCalibration);
  EXPECT_EQ(ReadU16(frame.data() + 2), 2);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 8, frame.end()),
            (std::vector<uint8_t>{0x00, 0x40, 0x1F, 0x00}));
  EXPECT_EQ(rig.Status(), "SAVE calibration ... -> Ok!");
  EXPECT_EQ(rig.sensor.Config().ram.umSlope, 2048000u);

  EXPECT_DOUBLE_EQ(rig.app.params.mmPerPixel, 0.125);
  EXPECT_EQ(rig.app.params.mmMode, 1);
  EXPECT_DOUBLE_EQ(rig.app.params.fieldSizeMm, 4.0 * 255 * 0.125);
  EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"), "Linear-image-sensor [mm]");
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("upperTolMmDisplay"), 1.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("lowerTolMmEval"), 0.5);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), 50.0);
  ExpectModeEnded(rig);
}

// Nothing computed yet: a zero slope would make every length zero.
TEST(CalibProcedure, SaveWithoutANewSlopeSendsNothing) {
  CalibRig rig;
  rig.ui.SetCtrlAttr("ButtonRefreshCalib", Attr::Dimmed, 0);
  rig.ui.SetCtrlInt("CheckActivateCalib", 1);
  const uint32_t slope = rig.app.params.set.umSlope;
  const size_t before = rig.Writes().size();
  ASSERT_TRUE(rig.ui.Click("ButtonRefreshCalib"));
  EXPECT_EQ(rig.Writes().size(), before);
  EXPECT_EQ(rig.app.params.set.umSlope, slope);
  EXPECT_EQ(rig.Status(), "No new calibration value to save!");
  EXPECT_EQ(rig.ui.GetCtrlInt("CheckActivateCalib"), 1);
}

TEST(CalibProcedure, DiscardAndBoxOffSendStop) {
  for (bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "discard" : "box off");
    CalibRig rig;
    rig.app.calib.newSlope = 99.0;
    rig.ui.SetCtrlInt("CheckActivateCalib", 1);
    rig.ui.SetCtrlAttr("ButtonDiscardCalib", Attr::Dimmed, 0);
    const size_t before = rig.Writes().size();
    if (byButton) {
      ASSERT_TRUE(rig.ui.Fire("ButtonDiscardCalib", Event::LeftButtonDown));
      EXPECT_EQ(rig.Status(), "STOP calibration...");
      ASSERT_TRUE(rig.ui.Fire("ButtonDiscardCalib", Event::Commit));
    } else {
      SetCalibrationBox(rig, 0);
    }
    EXPECT_EQ(rig.Commands(before),
              (std::vector<std::pair<uint8_t, uint16_t>>{{cmd::kCalibration, 0}}));
    EXPECT_EQ(rig.Status(), "STOP calibration ... -> Ok!");
    EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, 99.0);
    ExpectModeEnded(rig);
  }
}

// With a loop owning the link every action only leaves its request.
TEST(CalibProcedure, WhileALoopRunsActionsBecomeRequests) {
  CalibRig rig;
  rig.app.transfer.state = TransferState::Running;
  rig.app.calib.newSlope = 125.0;
  const size_t before = rig.Writes().size();
  SetCalibrationBox(rig, 1);
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::CalibStart));
  EXPECT_FALSE(rig.Dimmed("ButtonAcceptCalib"));
  EXPECT_FALSE(rig.Dimmed("ButtonRefreshCalib"));
  EXPECT_FALSE(rig.Dimmed("ButtonDiscardCalib"));
  ASSERT_TRUE(rig.ui.Click("ButtonRefreshCalib"));
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::CalibSave));
  EXPECT_EQ(rig.app.params.set.umSlope, 2048000u);
  ExpectModeEnded(rig);
  ASSERT_TRUE(rig.ui.Click("ButtonDiscardCalib"));
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::CalibStop));
  EXPECT_EQ(rig.Writes().size(), before);
}

TEST(CalibProcedure, FactorySlopeIsProposedNotTaken) {
  sim::SensorConfig config;
  config.calibration.umSlope = 1638400;  // 100 µm per pixel
  config.calibration.serialNo = 321;
  CalibRig rig(config);
  rig.app.calib.currentSlope = 125.0;
  ASSERT_TRUE(rig.ui.Fire("ButtonGetFactorySettings", Event::LeftButtonDown));
  EXPECT_EQ(rig.Status(), "READ factory-setting from EEPROM ...");
  ASSERT_TRUE(rig.ui.Fire("ButtonGetFactorySettings", Event::Commit));
  EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, 100.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("newSlopeIndicator"), 100.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibSlope"), 125.0);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibSerialNo"), 321);
  EXPECT_EQ(rig.app.calib.record.umSlope, 1638400u);
  EXPECT_DOUBLE_EQ(rig.app.calib.currentSlope, 125.0);

  // A failed read changes nothing but the status line.
  rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
  rig.app.calib.newSlope = 5.0;
  rig.ui.Click("ButtonGetFactorySettings");
  EXPECT_EQ(rig.Status(), "XFLASH-Write-Error:Timeout RS232-Line!");
  EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, 5.0);
  EXPECT_EQ(rig.app.calib.record.serialNo, 321);
}

TEST(CalibProcedure, TypedSlopeIsTheNewSlopeAtOnce) {
  CalibRig rig;
  rig.ui.SetCtrlAttr("NUMslope", Attr::Dimmed, 0);
  const size_t sent = rig.Writes().size();
  const uint32_t setSlope = rig.app.params.set.umSlope;
  rig.ui.SetCtrlDouble("NUMslope", 100.0);
  ASSERT_TRUE(rig.ui.Fire("NUMslope", Event::ValueChanged));
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("newSlopeIndicator"), 100.0);
  EXPECT_DOUBLE_EQ(rig.app.calib.currentSlope, 100.0);
  EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, 100.0);
  // The sensor hears of it only with the next parameter send or a save.
  EXPECT_EQ(rig.Writes().size(), sent);
  EXPECT_EQ(rig.app.params.set.umSlope, setSlope);
}

// Idle link: the box sends start, pauses, then runs the measurement loop
// inside its callback; switching it off makes the loop send stop and end.
TEST(CalibProcedure, BoxStartsTheLoopAndStopEndsIt) {
  CalibRig rig;
  const size_t before = rig.Writes().size();
  uint16_t shownPixels = 0;
  rig.ui.Post([&] {
    shownPixels = static_cast<uint16_t>(rig.ui.GetCtrlInt("calibPixelValue"));
    SetCalibrationBox(rig, 0);
  }, 0.3);
  SetCalibrationBox(rig, 1);  // returns once the loop has ended

  const auto sent = rig.Commands(before);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent.front(), std::make_pair(cmd::kCalibration, uint16_t{1}));
  EXPECT_EQ(sent[1].first, cmd::kMeasurement);
  EXPECT_EQ(sent.back(), std::make_pair(cmd::kCalibration, uint16_t{0}));
  for (size_t i = 1; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i].first, cmd::kMeasurement);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  EXPECT_FALSE(rig.sensor.CalibrationActive());
  EXPECT_GT(shownPixels, 0);  // the measured value followed while the box was on
  ExpectModeEnded(rig);
}

// The typical run: measure the reference, take the slope, save it through
// the running loop, which keeps running afterwards.
TEST(CalibProcedure, SaveThroughTheRunningLoop) {
  CalibRig rig;
  rig.sensor.Config().objectPeriodS = 0.0;  // the reference object stands still
  double computed = 0.0;
  size_t writesAtSave = 0;
  rig.ui.Post([&] {
    EXPECT_TRUE(rig.sensor.CalibrationActive());
    rig.ui.SetCtrlDouble("refLengthNum", 50.0);
    rig.ui.Click("ButtonAcceptCalib");
    computed = 50000.0 / rig.app.measurement.measValue;
  }, 0.3);
  rig.ui.Post([&] {
    rig.ui.Click("ButtonRefreshCalib");
    writesAtSave = rig.Writes().size();
  }, 0.4);
  rig.ui.Post([&] { StopTransfer(rig.app.transfer); }, 0.7);
  SetCalibrationBox(rig, 1);

  ASSERT_GT(computed, 0.0);
  EXPECT_DOUBLE_EQ(rig.app.calib.newSlope, computed);
  const uint32_t umSlope = static_cast<uint32_t>(computed * 16384.0);
  EXPECT_EQ(rig.app.params.set.umSlope, umSlope);
  EXPECT_EQ(rig.sensor.Config().ram.umSlope, umSlope);
  EXPECT_FALSE(rig.sensor.CalibrationActive());
  // The click came while a frame was on its way; the save went out right
  // after that frame, and measuring went on.
  ASSERT_GT(writesAtSave, 0u);
  EXPECT_EQ(rig.Writes()[writesAtSave - 1][1], cmd::kMeasurement);
  const auto sent = rig.Commands(writesAtSave);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(cmd::kCalibration, uint16_t{2}));
  EXPECT_EQ(sent[1].first, cmd::kMeasurement);
  ExpectModeEnded(rig);
}

}  // namespace
}  // namespace torix
