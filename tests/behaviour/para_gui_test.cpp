/*
 * Checks the traffic between the sensor's parameter set and the panel controls in both directions:
 * ParaToGui shows the set, ParaFromGui reads the controls back into it. The tests change the set
 * or the controls on a ParaRig, make the call and read the result from the headless platform's
 * controls, graphs and graph log. Table rows get a rig of their own, so nothing a control keeps
 * from one row reaches the next. ParaToGui also works out values in params, such as the field size
 * in millimetres, and takes the display unit from the unit switch, so that switch must be set
 * before the call.
 */
#include <gtest/gtest.h>

#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

using testing::ParaRig;

TEST(ParaGui, UnitConversionsRoundTripThroughTheControls) {
  ParaRig rig;
  rig.app.sensor.identity.minExposureMs = 0.2;
  ParaToGui(rig.app.sensor, rig.app.ui);  // the slider's minimum follows the sensor
  rig.ui.SetCtrlDouble("SLIDEIntegrationTime", 1.26);
  rig.ui.SetCtrlDouble("NUMslope", 125.0);
  ParaFromGui(rig.app.sensor, rig.app.ui);
  // The slider counts milliseconds and the set microseconds, rounded to tenths of a millisecond:
  // 1.26 becomes 1.3 and is stored as 1300.
  EXPECT_EQ(rig.app.sensor.params.set.exposureTime, 1300);
  // The slope is stored as a whole number of 1/16384 µm per pixel: 125 * 16384 = 2048000. The same
  // 125 µm give the 0.125 mm per pixel below.
  EXPECT_EQ(rig.app.sensor.params.set.umSlope, 2048000u);
  EXPECT_DOUBLE_EQ(rig.app.sensor.params.mmPerPixel, 0.125);

  rig.ui.SetCtrlDouble("NUMslope", 10.00001);  // truncated, not rounded
  ParaFromGui(rig.app.sensor, rig.app.ui);
  EXPECT_EQ(rig.app.sensor.params.set.umSlope, 163840u);

  // Showing the set replaces what was typed with what was stored: 163840 / 16384 is exactly 10, so
  // the extra 0.00001 is gone from the control.
  ParaToGui(rig.app.sensor, rig.app.ui);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), 1.3);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("NUMslope"), 10.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("newSlopeIndicator"), 10.0);
}

// One slider serves two fields, and the mode drop-down decides which of them ParaFromGui writes.
// The fields start at 40 and 70, both different from the slider's 55, so a write to the wrong
// field shows up as well as a missing one.
TEST(ParaGui, ThresholdSliderFeedsTheFieldOfTheShownMode) {
  ParaRig rig;
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    rig.app.sensor.params.set.videoThdFix = 40;
    rig.app.sensor.params.set.videoThdAuto = 70;
    rig.ui.SetCtrlInt("DROPvthdmode", mode);
    rig.ui.SetCtrlInt("SLIDEVideoThreshold", 55);
    rig.ui.SetCtrlInt("DROPevalmode", 1);
    ParaFromGui(rig.app.sensor, rig.app.ui);
    EXPECT_EQ(rig.app.sensor.params.set.videoThdFix, mode == 0 ? 55 : 40);
    EXPECT_EQ(rig.app.sensor.params.set.videoThdAuto, mode == 1 ? 55 : 70);
    // The line follows the fixed threshold in either mode, as a percentage of 1024 in integer
    // arithmetic: 1024 * 55 / 100 = 563 in mode 0, and 1024 * 40 / 100 = 409 in mode 1, where the
    // fixed field is untouched.
    EXPECT_EQ(rig.app.sensor.params.fixedThdLine[0], 1024 * rig.app.sensor.params.set.videoThdFix / 100);
    EXPECT_EQ(rig.ui.GetCtrlText("evalModeText"), "EDGE RIGHT");
  }
}

// The light source decides which power modes are offered and whether background mode is available;
// the power mode in turn dims the power or the exposure slider.
TEST(ParaGui, LightSourceAndPowerModeCouplings) {
  struct Case {
    uint16_t ledSource, power, powerMode;
    int items;
    bool bgDimmed;
    int powerShown, powerModeShown;
    bool powerDimmed, exposureDimmed;
  } const cases[] = {
      {1, 400, 1, 3, false, 400, 1, true, false},
      {2, 400, 2, 3, false, 400, 2, false, true},
      // No DYN POWER item for external light: the set's 1 shows as an extra
      // item, so the next Send does not change it.
      {0, 400, 1, 3, true, 400, 1, false, false},
      {0, 400, 2, 2, true, 400, 2, false, true},
      {3, 400, 0, 2, true, 0, 0, false, false},  // on/off light: 500 and below is off
      {3, 600, 0, 2, true, 1000, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "source " << c.ledSource << " power " << c.power << " mode " << c.powerMode);
    ParaRig rig;
    // The control starts at 1 so that the 0 expected for a dimmed background mode can only come
    // from ParaToGui.
    rig.ui.SetCtrlInt("DROPbgMode", 1);
    ParameterSet& s = rig.app.sensor.params.set;
    s.ledSource = c.ledSource;
    s.power = c.power;
    s.powerMode = c.powerMode;
    s.backgroundMode = 1;
    ParaToGui(rig.app.sensor, rig.app.ui);
    EXPECT_EQ(rig.ui.ListItemCount("DROPpowerMode"), c.items);
    EXPECT_EQ(rig.ui.GetListItemLabel("DROPpowerMode", c.items - 1), "DYN EXPOSE");
    EXPECT_EQ(rig.Dimmed("DROPbgMode"), c.bgDimmed);
    EXPECT_EQ(rig.ui.GetCtrlInt("DROPbgMode"), c.bgDimmed ? 0 : 1);
    EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), c.powerShown);
    // The drop-down's value is the item's own value, not its position: with source 0 and mode 2
    // the list has just two items, yet the control reads 2.
    EXPECT_EQ(rig.ui.GetCtrlInt("DROPpowerMode"), c.powerModeShown);
    EXPECT_EQ(rig.Dimmed("SLIDEpower"), c.powerDimmed);
    EXPECT_EQ(rig.Dimmed("SLIDEIntegrationTime"), c.exposureDimmed);
    EXPECT_EQ(s.backgroundMode, 1);  // only the control is reset
  }
}

TEST(ParaGui, CcdModeSetsTheMinimumExposureAndTheResolutionText) {
  struct Case {
    uint16_t ccdMode, exposureUs;
    uint32_t article;
    double minimum, shown;
    const char* line1;
  } const cases[] = {
      {1, 500, 571452, 0.7, 0.7, "resolution\t\t\t\t= +/- 15\u00B5m"},
      {2, 200, 571702, 0.4, 0.4, "resolution\t\t\t\t= +/- 28\u00B5m"},
      {0, 500, 571490, 1.4, 1.4, "resolution\t\t\t\t= +/- 20\u00B5m"},
      {0, 2000, 571745, 1.4, 2.0, "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ccdMode);
    ParaRig rig;
    for (const char* line : {"head\n", "unchanged\n", "tail\n"})
      rig.ui.AppendTextBox("hwDescriptionText", line);
    rig.app.sensor.identity.hw.articleCode = c.article;
    rig.app.sensor.params.set.ccdOpMode = c.ccdMode;
    rig.app.sensor.params.set.exposureTime = c.exposureUs;
    ParaToGui(rig.app.sensor, rig.app.ui);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlAttribute("SLIDEIntegrationTime", Attr::MinValue), c.minimum);
    // An exposure below the mode's minimum is shown at the minimum: 500 µs is 0.5 ms and shows as
    // 0.7 in mode 1, while 2000 µs is above 1.4 and shows as 2.0.
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), c.shown);
    EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 1), c.line1);
    EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 2), "tail");
  }
}

// Tolerance mode 5 shows the sensor's window on both sides, 40 and 40, once it is nonzero; until
// then the set's 100 and 90 stay. In mode 0 the window of 77 is ignored. A nonzero hardware mode
// dims the fields but leaves their values alone.
TEST(ParaGui, TolerancesTriggerAndRecorderControls) {
  struct Case {
    uint16_t hardwareMode, toleranceMode, window, intTrigger, rs232Mode;
    bool tolDimmed;
    int up, lo;
    bool triggerShown, intervalDimmed;
  } const cases[] = {
      {0, 0, 77, 0, 0, false, 100, 90, false, false}, {1, 0, 77, 1, 1, true, 100, 90, true, true},
      {3, 0, 0, 2, 4, true, 100, 90, true, true},     {0, 5, 40, 0, 0, true, 40, 40, false, false},
      {0, 5, 0, 0, 0, true, 100, 90, false, false},  // no window worked out yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hw " << c.hardwareMode << " tol " << c.toleranceMode);
    ParaRig rig;
    ParameterSet& s = rig.app.sensor.params.set;
    s.hardwareMode = c.hardwareMode;
    s.toleranceMode = c.toleranceMode;
    s.intTriggerMode = c.intTrigger;
    s.rs232Mode = c.rs232Mode;
    s.upperTolerance = 100;
    s.lowerTolerance = 90;
    s.teachValue = 512;
    rig.app.sensor.measurement.toleranceWindow = c.window;
    // Dimmed beforehand, so the check below proves that ParaToGui enables the control again.
    rig.ui.SetCtrlAttribute("DROPtolMode", Attr::Dimmed, 1);
    ParaToGui(rig.app.sensor, rig.app.ui);
    EXPECT_EQ(rig.Dimmed("NEDITToleranceUP"), c.tolDimmed);
    EXPECT_EQ(rig.Dimmed("NEDITToleranceLO"), c.tolDimmed);
    EXPECT_FALSE(rig.Dimmed("DROPtolMode"));
    EXPECT_EQ(rig.ui.GetCtrlInt("NEDITToleranceUP"), c.up);
    EXPECT_EQ(rig.ui.GetCtrlInt("NEDITToleranceLO"), c.lo);
    // The millimetre fields follow the tolerance shown, not the one in the set: a window of 40
    // gives 40 * 0.125 = 5 mm.
    for (const char* mm : {"upperTolMmDisplay", "upperTolMmEval"}) {
      EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble(mm), c.up * 0.125) << mm;
    }
    for (const char* mm : {"lowerTolMmDisplay", "lowerTolMmEval"}) {
      EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble(mm), c.lo * 0.125) << mm;
    }
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), 64.0);
    EXPECT_EQ(rig.Dimmed("NUMtrgPix"), !c.triggerShown);
    for (const char* t : {"darkPixelDisplay", "triggerLamp", "triggerFrame"}) {
      EXPECT_EQ(rig.Visible(t), c.triggerShown) << t;
    }
    EXPECT_EQ(rig.Dimmed("NUMinctime"), c.intervalDimmed);
  }
}

TEST(ParaGui, VideoThresholdPositionBarAndDisplayUnit) {
  for (const int mm : {0, 1}) {
    SCOPED_TRACE(mm);
    ParaRig rig;
    for (int mode : {0, 1}) {
      ParameterSet& s = rig.app.sensor.params.set;
      s.videoThdMode = static_cast<uint16_t>(mode);
      s.videoThdFix = 40;
      s.videoThdAuto = 70;
      s.evalBegin = 10;
      s.evalEnd = 900;
      rig.app.sensor.params.autoThdCurve.fill(333);
      rig.ui.SetCtrlInt("unitSwitch", mm);
      rig.ui.ClearGraphLog();
      ParaToGui(rig.app.sensor, rig.app.ui);
      EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEVideoThreshold"), mode == 0 ? 40 : 70);
      EXPECT_EQ(rig.Dimmed("CBTNSaveThreshold"), mode == 0);
      const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
      ASSERT_EQ(plots.size(), 2u);
      EXPECT_EQ(plots[1].color, 0x008000u);
      // Mode 0 draws a flat line at 1024 * 40 / 100 = 409; mode 1 draws the sensor's curve, filled
      // with 333 above.
      EXPECT_EQ(plots[1].y[7], mode == 0 ? 409 : 333);
    }
    const auto& bar = rig.ui.Graph("positionGraph");
    // The position bar stays in pixels whichever unit is chosen, so its axis and its cursors at
    // evalBegin and evalEnd are the same in both passes.
    EXPECT_EQ(bar.axes.at(Axis::X).min, 1.0);
    EXPECT_EQ(bar.axes.at(Axis::X).max, 1024.0);
    EXPECT_EQ(bar.cursors.at(2).x, 10.0);
    EXPECT_EQ(bar.cursors.at(3).x, 900.0);
    EXPECT_EQ(bar.cursors.at(3).y, 0.75);
    ASSERT_FALSE(bar.plots.empty());
    EXPECT_TRUE(bar.plots.back().rectangle);
    EXPECT_EQ(bar.plots.back().fillColor, 0xA0A0A0u);
    EXPECT_EQ(bar.plots.back().x, (std::vector<double>{0.0, 1024.0}));

    EXPECT_EQ(rig.app.sensor.params.mmMode, mm);
    EXPECT_EQ(rig.app.sensor.params.currentAxisIsMm, mm == 1);
    // Worked out in pixel display too. At 0.125 mm per pixel, 127.5 mm is 1020 pixels, whereas the
    // raw graph's axis below ends at 1024 * 0.125 = 128.
    EXPECT_DOUBLE_EQ(rig.app.sensor.params.fieldSizeMm, 127.5);
    EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"),
              mm ? "Linear-image-sensor [mm]" : "linear-image-sensor [pixel]");
    const auto& video = rig.ui.Graph("GRAPHVideo").axes.at(Axis::X);
    EXPECT_EQ(video.min, mm ? 0.0 : 1.0);
    EXPECT_EQ(video.max, mm ? 127.5 : 1024.0);
    EXPECT_EQ(rig.ui.Graph("GRAPHRaw").axes.at(Axis::YLeft).max, mm ? 128.0 : 1024.0);
    EXPECT_EQ(rig.ui.GetCtrlAttribute("maxDisplay", Attr::Precision), mm ? 2 : 0);
  }
}

// A new slope in millimetres: the video graph is drawn over the new scale,
// and only after its axis has been set for it.
TEST(ParaGui, NewSlopeInMillimetresRedrawsTheVideoOverTheNewAxis) {
  ParaRig rig;
  rig.ui.SetCtrlInt("unitSwitch", 1);
  ParaToGui(rig.app.sensor, rig.app.ui);  // 0.125 mm per pixel
  rig.app.sensor.params.set.umSlope = 4096000;  // 0.25 mm per pixel
  // Drops the operations of the first showing, so that the positions found below belong to the
  // second one alone.
  rig.ui.ClearGraphLog();
  ParaToGui(rig.app.sensor, rig.app.ui);

  EXPECT_DOUBLE_EQ(rig.app.sensor.params.fieldSizeMm, 255.0);
  const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
  ASSERT_EQ(plots.size(), 2u);
  for (const auto& plot : plots) EXPECT_DOUBLE_EQ(plot.x.back(), 255.0);
  using Kind = headless::GraphOp::Kind;
  int axisAt = -1, lastPlotAt = -1;
  const auto& log = rig.ui.GraphLog();
  for (int i = 0; i < static_cast<int>(log.size()); ++i) {
    const headless::GraphOp& op = log[static_cast<size_t>(i)];
    if (op.graph != "GRAPHVideo") continue;
    if (op.kind == Kind::AxisRange && op.axis == Axis::X && op.b == 255.0 && axisAt < 0) axisAt = i;
    if (op.kind == Kind::Plot) lastPlotAt = i;
  }
  // Without this check an axis that was never set would leave axisAt at -1, which is less than any
  // plot's position and would pass the comparison below.
  ASSERT_GE(axisAt, 0);
  EXPECT_LT(axisAt, lastPlotAt);
}

// Each set shown redraws the position bar's background; it never piles up.
TEST(ParaGui, RepeatedSetsKeepOnePositionBarBackground) {
  ParaRig rig;
  // The rig has already shown the set once while being built, so this makes six showings for the
  // one plot expected.
  for (int i = 0; i < 5; ++i) ParaToGui(rig.app.sensor, rig.app.ui);
  const auto& plots = rig.ui.Graph("positionGraph").plots;
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].fillColor, 0xA0A0A0u);
}

}  // namespace
}  // namespace torix
