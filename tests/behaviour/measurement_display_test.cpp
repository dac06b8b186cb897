/*
 * Puts hand-made measurement frames through the evaluation and reads back what the controls then
 * show: values, verdict colours, the position bar, lamps and sliders. A test first sets the
 * parameters it needs in the sensor's state, then Evaluate stores a frame beside them and
 * evaluates both together. Controls keep their contents between evaluations within a test, so the
 * order of calls matters where something must stay unchanged. The last test works by mouse events
 * instead.
 */
#include <gtest/gtest.h>

#include "app/monitor/measurement_readouts.h"
#include "monitor/measurement_evaluation.h"
#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

using testing::ParaRig;

struct DisplayRig : ParaRig {
  void Evaluate(const MeasurementFrame& f) {
    app.sensor.measurement = f;
    EvaluateMeasurementFrame(app.sensor, app.ui);
  }
  uint32_t Bg(const std::string& c) { return static_cast<uint32_t>(ui.GetCtrlAttribute(c, Attr::TextBgColor)); }
};

// The numbers fit together: the edges lie 200 pixels apart around 500, and 510 pixels at 125 um
// each make 63750 um. The dark pixel count of 201 sits just above the trigger threshold of 200
// used later.
MeasurementFrame Typical() {
  MeasurementFrame f;
  f.leftEdge = 400;
  f.rightEdge = 600;
  f.measValue = 510;
  f.edgeCount = 2;
  f.measValueUm = 63750;
  f.reference = 500;
  f.maxValue = 200;
  f.minValue = 150;
  f.darkPixels = 201;
  f.cycleTime = 50000;
  return f;
}

TEST(MeasurementDisplay, ReadOutsVerdictAndPositionBar) {
  DisplayRig rig;
  ParameterSet& set = rig.app.sensor.params.set;
  set.toleranceMode = 0;
  set.upperTolerance = 10;
  set.lowerTolerance = 20;
  set.evalMode = 3;
  set.evalBegin = 100;
  set.evalEnd = 900;
  // The slope is scaled by 16384: 125 * 16384 = 2048000.
  set.umSlope = 2048000;  // 125 um per pixel

  // 510 is exactly reference 500 plus upper tolerance 10, so this also checks that the limit
  // itself still counts as good.
  rig.Evaluate(Typical());
  EXPECT_EQ(rig.ui.GetCtrlInt("leftEdgeDisplay"), 400);
  EXPECT_EQ(rig.ui.GetCtrlInt("rightEdgeDisplay"), 600);
  EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), 510);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("measValueMmDisplay"), 63.75);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("scanRateDisplay"), 20.0);
  EXPECT_EQ(rig.ui.GetCtrlAttribute("scanRateDisplay", Attr::Precision), 0);
  EXPECT_EQ(rig.ui.GetCtrlInt("NEDITTeach"), 500);
  EXPECT_EQ(rig.ui.GetCtrlInt("NEDITToleranceUP"), 10);
  EXPECT_EQ(rig.ui.GetCtrlInt("NEDITToleranceLO"), 20);
  // Pixels times 125 um, divided by 1000: 10 gives 1.25, 20 gives 2.5 and 500 gives 62.5.
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("upperTolMmDisplay"), 1.25);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("lowerTolMmEval"), 2.5);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), 62.5);
  EXPECT_EQ(rig.Bg("measValuePixelDisplay"), kVerdictGood);
  EXPECT_EQ(rig.Bg("measValueMmDisplay"), kVerdictGood);

  const auto& bar = rig.ui.Graph("positionGraph");
  EXPECT_EQ(bar.axes.at(Axis::X).min, 1.0);
  EXPECT_EQ(bar.axes.at(Axis::X).max, 1024.0);
  EXPECT_EQ(bar.cursors.at(1).x, 500.0);
  EXPECT_EQ(bar.cursors.at(2).x, 100.0);
  EXPECT_EQ(bar.cursors.at(3).x, 900.0);
  ASSERT_EQ(bar.plots.size(), 2u);  // shadow, then the band
  EXPECT_EQ(bar.plots[0].x, (std::vector<double>{400, 600}));
  EXPECT_EQ(bar.plots[0].y, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(bar.plots[0].fillColor, 0xFF0000u);
  // The band runs from 500 - 20 to 500 + 10, in the lower half of the bar; the shadow takes the
  // upper half.
  EXPECT_EQ(bar.plots[1].x, (std::vector<double>{480, 510}));
  EXPECT_EQ(bar.plots[1].y, (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(bar.plots[1].color, 0x00FF00u);

  // One past the limit turns red; the bar is rebuilt, not added to.
  MeasurementFrame out = Typical();
  out.measValue = 511;
  // No edges means no shadow plot, which leaves the band alone. Plots kept from the first frame
  // would make the count 3.
  out.edgeCount = 0;
  rig.Evaluate(out);
  EXPECT_EQ(rig.Bg("measValuePixelDisplay"), kVerdictBad);
  EXPECT_EQ(rig.Bg("measValueMmDisplay"), kVerdictBad);
  EXPECT_EQ(rig.ui.Graph("positionGraph").plots.size(), 1u);
}

TEST(MeasurementDisplay, AnalogOutputInPixelsAndMillimetres) {
  DisplayRig rig;
  rig.app.sensor.params.set.analogMode = 3;
  rig.app.sensor.params.set.umSlope = 2048000;
  rig.Evaluate(Typical());
  // Max 200 minus min 150; in millimetres below, 50 * 125 / 1000 = 6.25.
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("analogValueDisplay"), 50.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("maxDisplay"), 200.0);

  rig.app.sensor.params.mmMode = 1;
  rig.Evaluate(Typical());
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("analogValueDisplay"), 6.25);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("maxDisplay"), 25.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("minDisplay"), 18.75);
}

TEST(MeasurementDisplay, LampsTriggerDynamicLightAndCalibration) {
  DisplayRig rig;
  ParameterSet& set = rig.app.sensor.params.set;
  MeasurementFrame f = Typical();

  f.inputState = 4;
  set.hardwareMode = 1;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("in1Lamp"), 1);
  EXPECT_EQ(rig.ui.GetCtrlAttributeText("in1Lamp", Attr::LabelText), "BTN");
  // Without a housing button the code changes nothing.
  f.inputState = 1;
  // Lights in0 and clears in1, so that the next evaluation, with code 4 and no housing button, has
  // a known state to leave alone.
  rig.Evaluate(f);
  set.hardwareMode = 0;
  f.inputState = 4;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("in0Lamp"), 1);
  EXPECT_EQ(rig.ui.GetCtrlInt("in1Lamp"), 0);
  EXPECT_EQ(rig.ui.GetCtrlAttributeText("in1Lamp", Attr::LabelText), "IN1");

  // The internal trigger compares the dark pixels with its threshold.
  set.intTriggerMode = 1;
  set.triggerPixel = 200;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("triggerLamp"), 1);
  EXPECT_EQ(rig.Bg("darkPixelDisplay"), kTriggeredBg);
  // Equal is not enough: 201 dark pixels trigger at threshold 200 but not at 201.
  set.triggerPixel = 201;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("triggerLamp"), 0);
  EXPECT_EQ(rig.Bg("darkPixelDisplay"), kUntriggeredBg);

  // Sliders follow the sensor only in the dynamic modes.
  f.actualPower = 345;
  f.actualExposure = 2500;
  rig.ui.SetCtrlInt("SLIDEpower", 900);
  set.powerMode = 0;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 900);
  set.powerMode = 1;
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 345);
  set.powerMode = 2;
  rig.Evaluate(f);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), 2.5);

  rig.ui.SetCtrlInt("calibPixelValue", 7);
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibPixelValue"), 7);
  rig.ui.SetCtrlInt("CheckActivateCalib", 1);
  rig.Evaluate(f);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibPixelValue"), 510);
}

TEST(MeasurementDisplay, DoubleClickOnTheFrameTogglesTheAnalogGroup) {
  DisplayRig rig;
  for (const int shown : {1, 0}) {
    rig.ui.Fire("maxMinFrame", Event::LeftDoubleClick);
    EXPECT_EQ(rig.app.sensor.monitor.maxMinShown, shown);
    for (const char* c : {"analogValueDisplay", "maxDisplay", "minDisplay", "ButtonReset"}) {
      EXPECT_EQ(rig.Visible(c), shown == 1) << c;
    }
    EXPECT_TRUE(rig.Visible("maxMinFrame"));
  }
  // The second double click left the group hidden, so a single button-down that toggled it would
  // show up here.
  rig.ui.Fire("maxMinFrame", Event::LeftButtonDown);
  EXPECT_FALSE(rig.app.sensor.monitor.maxMinShown);
}

}  // namespace
}  // namespace torix
