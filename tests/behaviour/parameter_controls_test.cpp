/*
 * Enters values into the parameter panel's controls on a headless rig, fires their events and
 * checks what the handlers leave in the controls, the graphs and app.params.set. A control and the
 * set may differ: ParaToGui fills the controls from the set, ParaFromGui takes them back, and a
 * slider or tolerance edit in between stays a preview. The evaluation window is the exception,
 * where a clamped value goes straight into the set. Table rows build a new ControlsRig each, so no
 * row inherits another's edits; tests that keep one rig depend on the order of their steps.
 */
#include <gtest/gtest.h>

#include <utility>

#include "app/params/para_gui.h"
#include "tests/behaviour/controls_rig.h"

namespace torix {
namespace {

using testing::ControlsRig;

// ------------------------------------------------------------ TabEvaluation

TEST(ParameterControls, TolerancesAreLimitedByTheSetpointFieldAndShownInMillimetres) {
  // The rows fit an upper limit of 1023 minus the setpoint and a lower limit of the setpoint minus
  // 1, never below 0. From 512 both limits are 511, so 600 is cut twice; from 900 the upper limit
  // is 123 while the typed 200 still fits below.
  struct Case {
    int teachField, teachShown, typed, upper, lower;
  } const cases[] = {
      {512, 512, 600, 511, 511},
      {512, 100, 300, 300, 300},  // the teach numeric does not count, the field does
      {900, 900, 200, 123, 200},
      {0, 0, 7, 7, 0},            // nothing lies below pixel 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "teach " << c.teachField << " typed " << c.typed);
    ControlsRig rig;
    rig.app.params.set.hardwareMode = 0;  // the edits are the user's
    rig.app.params.set.teachValue = static_cast<uint16_t>(c.teachField);
    ParaToGui(rig.app);
    // The numeric gets its value after ParaToGui has filled the controls, so it can disagree with
    // the setpoint field when the tolerance edits fire.
    rig.ui.SetCtrlInt("NEDITTeach", c.teachShown);
    rig.Enter("NEDITToleranceUP", c.typed, Event::ValueChanged);
    rig.Enter("NEDITToleranceLO", c.typed, Event::ValueChanged);
    // The millimetre read-outs below come from the limited value, not from the typed one: 511
    // pixels make 63.875 mm, where the typed 600 would make 75.
    EXPECT_EQ(rig.Shown("NEDITToleranceUP"), c.upper);
    EXPECT_EQ(rig.Shown("NEDITToleranceLO"), c.lower);
    // 125 µm per pixel: the start slope.
    for (const char* mm : {"upperTolMmDisplay", "upperTolMmEval"})
      EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble(mm), c.upper * 0.125) << mm;
    for (const char* mm : {"lowerTolMmDisplay", "lowerTolMmEval"})
      EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble(mm), c.lower * 0.125) << mm;
    // Only Send takes the edits into the set.
    EXPECT_EQ(rig.app.params.set.upperTolerance, 100);
    EXPECT_EQ(rig.app.params.set.lowerTolerance, 100);
  }
}

TEST(ParameterControls, ToleranceEditsFollowToleranceAndHardwareMode) {
  struct Case {
    // Tolerance mode 0 with hardware 0 or 2 leaves the edits free; tolerance mode 5 or hardware 1
    // or 3 takes them away.
    int tolMode, hardware;
    bool dimmed;
  } const cases[] = {{0, 0, false}, {0, 2, false}, {5, 0, true}, {0, 1, true}, {0, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tolerance mode " << c.tolMode << " hardware "
                                      << c.hardware);
    ControlsRig rig;
    rig.Enter("DROPhardware", c.hardware, Event::Commit);
    // The tolerance mode is entered last, so for hardware 1 and 3 its handler must keep the edits
    // dimmed although mode 0 alone would free them.
    rig.Enter("DROPtolMode", c.tolMode, Event::Commit);
    EXPECT_EQ(rig.Dimmed("NEDITToleranceUP"), c.dimmed);
    EXPECT_EQ(rig.Dimmed("NEDITToleranceLO"), c.dimmed);
  }
  // Back to tolerances by hand: the edits show the set's values again.
  ControlsRig rig;
  rig.app.params.set.upperTolerance = 40;
  rig.app.params.set.lowerTolerance = 30;
  rig.Enter("DROPtolMode", 3, Event::Commit);
  // The 7 exists only in the control. Going back to mode 0 must replace it with the set's 40 and
  // refresh the read-outs as well, 30 pixels giving 3.75 mm.
  rig.ui.SetCtrlInt("NEDITToleranceUP", 7);
  rig.Enter("DROPtolMode", 0, Event::Commit);
  EXPECT_EQ(rig.Shown("NEDITToleranceUP"), 40);
  EXPECT_EQ(rig.Shown("NEDITToleranceLO"), 30);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("lowerTolMmEval"), 30 * 0.125);
}

TEST(ParameterControls, AnalogModeShowsOrHidesTheExtremesAndTheirReset) {
  ControlsRig rig;
  const char* group[] = {"analogValueDisplay", "maxDisplay", "minDisplay", "ButtonReset"};
  // Hiding comes first and showing follows on the same rig, so the second half also proves that
  // mode 3 undoes what mode 0 did.
  rig.Enter("DROPanaMode", 0, Event::Commit);
  for (const char* c : group) EXPECT_FALSE(rig.Visible(c)) << c;
  EXPECT_EQ(rig.app.monitor.maxMinShown, 0);
  rig.Enter("DROPanaMode", 3, Event::Commit);
  for (const char* c : group) EXPECT_TRUE(rig.Visible(c)) << c;
  EXPECT_EQ(rig.app.monitor.maxMinShown, 1);  // the frame's double click hides it next
}

TEST(ParameterControls, TeachNumericStaysOnTheLineWithoutTouchingTheSetpoint) {
  // Pixel 1024 is accepted as typed, but a value beyond it falls back to 1023, so 1025 ends up
  // lower than 1024 does. At the low end 0 becomes 1.
  struct Case {
    int typed, shown;
  } const cases[] = {{0, 1}, {300, 300}, {1024, 1024}, {1025, 1023}, {5000, 1023}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ControlsRig rig;
    // The slope in use (100 µm per pixel) differs from the factory record's:
    // the millimetres are those of every other read-out.
    rig.app.params.set.umSlope = 1638400;
    // Both slopes are scaled by 16384 per µm: 1638400 is 100 µm and this one 125 µm. For pixel 300
    // the slope in use gives 30.0 mm; taking the factory slope by mistake would give 37.5.
    rig.app.calib.record.umSlope = 2048000;
    rig.Enter("NEDITTeach", c.typed, Event::Commit);
    EXPECT_EQ(rig.Shown("NEDITTeach"), c.shown);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), c.shown * 0.1);
    // The numeric only moves the display; the setpoint keeps its starting 512 in every row.
    EXPECT_EQ(rig.app.params.set.teachValue, 512);
  }
}

// ------------------------------------------------------------ evaluation window

TEST(ParameterControls, EvaluationWindowClampsMovesItsCursorAndWritesAClampedValue) {
  // The left edge is held to 1..1023 and the right edge to 2..1024, which leaves each of them room
  // for the other inside the sensor's pixels 1 to 1024. The field is a pointer to member, so one
  // loop can check evalBegin and evalEnd.
  struct Case {
    const char* control;
    int typed, shown, cursor;
    uint16_t ParameterSet::*field;
    bool written;
  } const cases[] = {
      {"NEDITEdgeLeft", 0, 1, 2, &ParameterSet::evalBegin, true},
      {"NEDITEdgeLeft", 2000, 1023, 2, &ParameterSet::evalBegin, true},
      {"NEDITEdgeLeft", 300, 300, 2, &ParameterSet::evalBegin, false},
      {"NEDITEdgeRight", 2000, 1024, 3, &ParameterSet::evalEnd, true},
      {"NEDITEdgeRight", 0, 2, 3, &ParameterSet::evalEnd, true},
      {"NEDITEdgeRight", 700, 700, 3, &ParameterSet::evalEnd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.control << " " << c.typed);
    ControlsRig rig;
    rig.app.identity.minPixel = 1;
    rig.app.identity.maxPixel = 1024;
    const uint16_t before = rig.app.params.set.*c.field;
    rig.Enter(c.control, c.typed, Event::Commit);
    EXPECT_EQ(rig.Shown(c.control), c.shown);
    // Only a clamped entry goes into the set at once. An accepted one such as 300 moves the cursor
    // and leaves the field as it was before the event.
    EXPECT_EQ(rig.app.params.set.*c.field, c.written ? c.shown : before);
    const auto& cursor = rig.ui.Graph("positionGraph").cursors.at(c.cursor);
    EXPECT_EQ(cursor.x, c.shown);
    EXPECT_EQ(cursor.y, 1.0);
  }
}

// ------------------------------------------------------------ TabLight

TEST(ParameterControls, SwitchedLightSourceSnapsThePowerSlider) {
  // With source 3 the power is either off or full, and the switch lies just above the middle: 500
  // goes to 0, 501 to 1000. Source 1 keeps any released value such as 400.
  struct Case {
    int source, released, shown;
  } const cases[] = {{3, 400, 0}, {3, 500, 0}, {3, 501, 1000}, {1, 400, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "source " << c.source << " power " << c.released);
    ControlsRig rig;
    // The source is changed in the drop-down alone, so the slider's handler has to look at the
    // control and not at the set.
    rig.ui.SetCtrlInt("DROPledSource", c.source);
    rig.Enter("SLIDEpower", c.released, Event::Commit);
    EXPECT_EQ(rig.Shown("SLIDEpower"), c.shown);
  }
}

TEST(ParameterControls, ExposureIsRaisedToTheMinimumOfTheCcdMode) {
  // The floors are 0.4 ms in mode 2, 0.7 in mode 1 and 1.4 in mode 0. A value above its floor,
  // such as 2.0 in mode 0, stays as moved.
  struct Case {
    int ccdMode;
    double moved, shown;
  } const cases[] = {
      {2, 0.2, 0.4},  // the slider itself stops at the 0.4 ms the set's mode gave it
      {2, 0.5, 0.5}, {1, 0.2, 0.7}, {0, 0.2, 1.4}, {0, 2.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.ccdMode << " " << c.moved << " ms");
    ControlsRig rig;  // minExposureMs 1.4
    // A set read in the fastest mode leaves the slider's own minimum lowest.
    rig.app.params.set.ccdOpMode = 2;
    ParaToGui(rig.app);
    // The mode is set without firing its event, so the slider keeps the 0.4 ms minimum from
    // ParaToGui. The rise from there to 0.7 or 1.4 can then come only from the exposure slider's
    // own handler.
    rig.ui.SetCtrlInt("DROPopMode", c.ccdMode);
    rig.Enter("SLIDEIntegrationTime", c.moved, Event::ValueChanged);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), c.shown);
  }
}

TEST(ParameterControls, PowerModeDimsTheSliderItTakesOver) {
  struct Case {
    int mode;
    bool power, exposure;
  } const cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ControlsRig rig;
    // Source 1 offers all three power modes. Mode 1 would have no item to select with source 3.
    rig.app.params.set.ledSource = 1;
    ParaToGui(rig.app);
    rig.Enter("DROPpowerMode", c.mode, Event::Commit);
    EXPECT_EQ(rig.Dimmed("SLIDEpower"), c.power);
    EXPECT_EQ(rig.Dimmed("SLIDEIntegrationTime"), c.exposure);
  }
}

TEST(ParameterControls, LightSourceRefillsThePowerModesAndDimsBackgroundCompensation) {
  ControlsRig rig;
  rig.app.params.set.ledSource = 1;
  rig.app.params.set.backgroundMode = 1;
  ParaToGui(rig.app);
  rig.Enter("DROPpowerMode", 2, Event::Commit);

  // Source 0: two power modes, DYN EXPOSE still chosen; no background compensation.
  rig.Enter("DROPledSource", 0, Event::Commit);
  EXPECT_EQ(rig.ui.GetNumListItems("DROPpowerMode"), 2);
  // Two items are left and the value shown is still 2, so a mode is identified by its item's value
  // and not by its position in the list.
  EXPECT_EQ(rig.Shown("DROPpowerMode"), 2);
  EXPECT_TRUE(rig.Dimmed("DROPbgMode"));
  EXPECT_EQ(rig.Shown("DROPbgMode"), 0);
  EXPECT_TRUE(rig.Dimmed("SLIDEIntegrationTime"));

  // Back to source 1: enabled again, its value left at 0.
  rig.Enter("DROPledSource", 1, Event::Commit);
  EXPECT_EQ(rig.ui.GetNumListItems("DROPpowerMode"), 3);
  EXPECT_EQ(rig.ui.GetListItemLabel("DROPpowerMode", 1), "DYN POWER");
  EXPECT_FALSE(rig.Dimmed("DROPbgMode"));
  EXPECT_EQ(rig.Shown("DROPbgMode"), 0);
  EXPECT_EQ(rig.Shown("DROPpowerMode"), 2);

  // DYN POWER has no item with source 3: STATIC, and the power slider is free again.
  rig.Enter("DROPpowerMode", 1, Event::Commit);
  // A precondition for the last step: unless the slider is dimmed here, finding it free after the
  // change of source would prove nothing.
  ASSERT_TRUE(rig.Dimmed("SLIDEpower"));
  rig.Enter("DROPledSource", 3, Event::Commit);
  EXPECT_EQ(rig.Shown("DROPpowerMode"), 0);
  EXPECT_FALSE(rig.Dimmed("SLIDEpower"));
  EXPECT_FALSE(rig.Dimmed("SLIDEIntegrationTime"));
}

// A profile with a shape, so scaled curves differ from flat lines.
void FillProfile(VideoTable& samples) {
  // Sample i becomes 4 * i, so sample 10 holds the 40 that the preview test scales to 22.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(4 * i);
}

TEST(ParameterControls, FixedThresholdSliderRedrawsTheLine) {
  ControlsRig rig;
  FillProfile(rig.app.params.videoSamples);
  // The graphs start the wrong way round, so the handler itself must bring the video graph to the
  // front.
  rig.ui.SetCtrlAttr("GRAPHVideo", Attr::Visible, 0);
  rig.ui.SetCtrlAttr("GRAPHRaw", Attr::Visible, 1);
  rig.ui.SetCtrlInt("DROPvthdmode", 0);
  rig.Enter("SLIDEVideoThreshold", 55, Event::Commit);
  EXPECT_TRUE(rig.Visible("GRAPHVideo"));
  EXPECT_FALSE(rig.Visible("GRAPHRaw"));
  // The line is the percentage of 1024 in integer arithmetic: 56320 / 100 gives 563, the same
  // level that plot 1 must show after the profile in plot 0.
  EXPECT_EQ(rig.app.params.fixedThdLine[0], 1024 * 55 / 100);
  ASSERT_EQ(rig.VideoPlots().size(), 2u);
  EXPECT_EQ(rig.VideoPlots()[1].y[7], 563);
  EXPECT_EQ(rig.app.params.set.videoThdFix, 40);  // Send takes the slider over
}

TEST(ParameterControls, AutoThresholdSliderPreviewsTheScaledProfileAsAThinnerCurve) {
  ControlsRig rig;
  ParameterState& p = rig.app.params;
  FillProfile(p.videoSamples);
  p.videoSamples[3] = 1023;  // full scale: the product needs more than 16 bits
  // A flat 300 cannot be mistaken for the scaled profile, so the plot checks can tell the stored
  // curve from the preview.
  p.autoThdCurve.fill(300);
  rig.ui.SetCtrlInt("DROPvthdmode", 1);
  // Clearing the log here limits the refresh count to the slider event. One refresh means the
  // three curves appear together, not one by one.
  rig.ui.ClearGraphLog();
  rig.Enter("SLIDEVideoThreshold", 55, Event::Commit);

  EXPECT_EQ(p.scaledThdCurve[10], 40 * 55 / 100);
  EXPECT_EQ(p.scaledThdCurve[3], 1023 * 55 / 100);
  const auto& plots = rig.VideoPlots();
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(plots[0].color, 0xFF0000u);
  EXPECT_EQ(plots[1].color, 0x008000u);
  EXPECT_EQ(plots[1].y[10], 300);
  EXPECT_FALSE(plots[1].thin);
  EXPECT_EQ(plots[2].color, 0x008000u);
  EXPECT_EQ(plots[2].y[10], 22);
  EXPECT_TRUE(plots[2].thin);
  int refreshes = 0;
  for (const headless::GraphOp& op : rig.ui.GraphLog())
    refreshes += op.kind == headless::GraphOp::Kind::Refresh && op.graph == "GRAPHVideo";
  EXPECT_EQ(refreshes, 1);
  // The drag is a preview only; the stored percentage stays at 70.
  EXPECT_EQ(p.set.videoThdAuto, 70);
}

TEST(ParameterControls, PressingTheSliderInAutoModeEndsARunningTransfer) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ControlsRig rig;
    rig.ui.SetCtrlInt("DROPvthdmode", mode);
    // The state is set by hand with no transfer behind it, so only the handler's reaction to the
    // press is seen. In fixed mode the press must leave a running transfer alone.
    rig.app.transfer.state = TransferState::Running;
    rig.ui.Fire("SLIDEVideoThreshold", Event::LeftButtonDown);
    EXPECT_EQ(rig.app.transfer.state, mode == 1 ? TransferState::Idle : TransferState::Running);
  }
}

TEST(ParameterControls, ThresholdModeSwitchesSliderStoreButtonAndDrawnThreshold) {
  ControlsRig rig;
  ParameterState& p = rig.app.params;
  p.set.videoThdFix = 30;
  p.set.videoThdAuto = 80;
  // Two different flat levels show which curve was drawn: 111 is the stored one, 222 the scaled
  // preview.
  p.autoThdCurve.fill(111);
  p.scaledThdCurve.fill(222);

  rig.Enter("DROPvthdmode", 1, Event::Commit);
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 80);
  EXPECT_FALSE(rig.Dimmed("CBTNSaveThreshold"));
  EXPECT_EQ(rig.VideoPlots().at(1).y[0], 111);

  rig.ui.SetCtrlInt("TOGGButtonRaw", 1);  // binary view: the preview level is the threshold
  rig.Enter("DROPvthdmode", 1, Event::Commit);
  EXPECT_EQ(rig.VideoPlots().at(1).y[0], 222);

  // The binary toggle is still on from the step before, so the 307 below also shows that fixed
  // mode draws its own line in that view.
  rig.Enter("DROPvthdmode", 0, Event::Commit);
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 30);
  EXPECT_TRUE(rig.Dimmed("CBTNSaveThreshold"));
  EXPECT_EQ(p.fixedThdLine[0], 1024 * 30 / 100);
  EXPECT_EQ(rig.VideoPlots().at(1).y[0], 307);
}

// The slider's own range is the one to drag in; a larger threshold a sensor
// holds widens it only while that value is shown, so it goes back unchanged.
TEST(ParameterControls, ThresholdSliderWidensOnlyForALargerValueShown) {
  ControlsRig rig;
  ParameterState& p = rig.app.params;
  const auto range = [&rig] {
    return std::pair<int, int>(static_cast<int>(rig.ui.GetCtrlAttr("SLIDEVideoThreshold", Attr::MinValue)),
                               static_cast<int>(rig.ui.GetCtrlAttr("SLIDEVideoThreshold", Attr::MaxValue)));
  };
  // This is the slider's own range, to which every narrowing below must return.
  EXPECT_EQ(range(), std::pair(10, 95));

  p.set.videoThdFix = 200;
  p.set.videoThdAuto = 70;
  ParaToGui(rig.app);
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 200);
  EXPECT_EQ(range(), std::pair(10, 200));
  // Reading the controls back must yield the same 200. If the slider had stayed at 95, a plain
  // read-back would have lowered the sensor's threshold unnoticed.
  ParaFromGui(rig.app);
  EXPECT_EQ(p.set.videoThdFix, 200);

  // Each mode has its own stored value, and the range follows the one being shown: 70 fits into
  // 10..95, the 200 of fixed mode needs the wider range again.
  rig.Enter("DROPvthdmode", 1, Event::Commit);
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 70);
  EXPECT_EQ(range(), std::pair(10, 95));
  rig.Enter("DROPvthdmode", 0, Event::Commit);
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 200);
  EXPECT_EQ(range(), std::pair(10, 200));

  // Dragged down into its own range, the slider takes that range back; a
  // drag that stays above keeps the wider one.
  rig.Enter("SLIDEVideoThreshold", 150, Event::Commit);
  EXPECT_EQ(range(), std::pair(10, 200));
  rig.Enter("SLIDEVideoThreshold", 60, Event::Commit);
  EXPECT_EQ(range(), std::pair(10, 95));
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 60);

  p.set.videoThdFix = 950;
  ParaToGui(rig.app);
  EXPECT_EQ(range(), std::pair(10, 950));
  // 95 is the limit itself and counts as inside, so nothing is widened for it.
  p.set.videoThdFix = 95;
  ParaToGui(rig.app);
  EXPECT_EQ(range(), std::pair(10, 95));
  EXPECT_EQ(rig.Shown("SLIDEVideoThreshold"), 95);
}

// ------------------------------------------------------------ TabTrigger, TabRecorder

TEST(ParameterControls, InternalTriggerModeShowsItsIndicators) {
  for (const int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ControlsRig rig;
    // The event is ValueChanged, so the indicators must follow without waiting for a Commit.
    rig.Enter("DROPintrgMode", mode, Event::ValueChanged);
    EXPECT_EQ(rig.Dimmed("NUMtrgPix"), mode == 0);
    for (const char* c : {"darkPixelDisplay", "triggerLamp", "triggerFrame"})
      EXPECT_EQ(rig.Visible(c), mode != 0) << c;
  }
}

TEST(ParameterControls, OutputModeDimsWhatTheRecorderCannotUse) {
  // Mode 0 leaves everything free, mode 1 loses only the interval, and modes 2 to 4 lose the
  // sample count, the file and the record buttons too.
  struct Case {
    int mode;
    bool interval, rest;
  } const cases[] = {
      {0, false, false}, {1, true, false}, {2, true, true}, {3, true, true}, {4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ControlsRig rig;
    rig.Enter("DROPrs232mode", c.mode, Event::ValueChanged);
    EXPECT_EQ(rig.Dimmed("NUMinctime"), c.interval);
    for (const char* ctl : {"NUMsample", "CBTNStartRecord", "PICBTNrecfile", "StopRecordButton"})
      EXPECT_EQ(rig.Dimmed(ctl), c.rest) << ctl;
  }
}

}  // namespace
}  // namespace torix
