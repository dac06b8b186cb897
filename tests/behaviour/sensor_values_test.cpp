// What Send takes to the sensor: a value a slider or numeric cannot show
// goes back as the sensor sent it until the user moves the control, and a
// value the sensor does not have yet is marked as not sent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/monitor/measurement_readouts.h"
#include "app/monitor/video_graph.h"
#include "app/params/unsent_edits.h"
#include "tests/behaviour/para_rig.h"

namespace torix {
namespace {

using testing::ParaRig;

void Press(ParaRig& rig, const char* button) {
  rig.ui.Fire(button, Event::LeftButtonDown);
  rig.ui.Fire(button, Event::Commit);
}

// As the user does it: a new value, then the control's events.
void Enter(ParaRig& rig, const std::string& control, double value) {
  rig.ui.SetCtrlDouble(control, value);
  rig.ui.Fire(control, Event::ValueChanged);
  rig.ui.Fire(control, Event::Commit);
}

std::string Help(ParaRig& rig, const std::string& control) {
  rig.ui.Fire(control, Event::RightClick);
  return rig.ui.GetCtrlText("helpTextBox");
}

bool Marked(ParaRig& rig, const std::string& control) {
  return rig.ui.GetCtrlAttribute(control, Attr::MarkColor) == kUnsentMarkColor;
}

// Every slider and numeric of the set, each with a value at or beyond the
// edge of what it shows: Get and Send give the sensor back what it held.
TEST(SensorValues, EverySliderAndNumericReturnsWhatItCannotShow) {
  struct Case {
    const char* what;
    const char* control;
    uint16_t ParameterSet::*field;
    uint16_t held;
    bool shownAsIs;  // the control can show the value itself
  };
  const Case cases[] = {
      {"exposure 0, below the 1.4 ms minimum", "SLIDEIntegrationTime", &ParameterSet::exposureTime, 0, false},
      {"exposure finer than a tenth", "SLIDEIntegrationTime", &ParameterSet::exposureTime, 2345, false},
      {"exposure at the maximum", "SLIDEIntegrationTime", &ParameterSet::exposureTime, 10000, true},
      {"power of a switched light source", "SLIDEpower", &ParameterSet::power, 400, false},
      {"threshold beyond the slider", "SLIDEVideoThreshold", &ParameterSet::videoThdFix, 120, true},
      {"setpoint beyond the pixel line", "NEDITTeach", &ParameterSet::teachValue, 4000, true},
      {"evaluation begin 0", "NEDITEdgeLeft", &ParameterSet::evalBegin, 0, true},
      {"evaluation end at the line's end", "NEDITEdgeRight", &ParameterSet::evalEnd, 1024, true},
      {"upper tolerance of the whole line", "NEDITToleranceUP", &ParameterSet::upperTolerance, 1024, true},
      {"lower tolerance at its maximum", "NEDITToleranceLO", &ParameterSet::lowerTolerance, 65535, true},
      {"trigger pixels of the whole line", "NUMtrgPix", &ParameterSet::triggerPixel, 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SensorConfig config;
    config.ram.ledSource = 3;
    config.ram.*c.field = c.held;
    ParaRig rig(config);
    Press(rig, "BTNGet");
    EXPECT_EQ(rig.app.sensor.params.heldValues.count(c.control) == 0, c.shownAsIs);
    const bool noted = Help(rig, c.control).find("the sensor holds") != std::string::npos;
    EXPECT_EQ(noted, !c.shownAsIs);
    EXPECT_FALSE(Marked(rig, c.control));
    rig.ui.SetCtrlInt("DROPaverage", 4);  // a change, so the set goes out
    Press(rig, "BTNSend");
    EXPECT_EQ(rig.sensor.Config().ram.*c.field, c.held);
    EXPECT_EQ(rig.sensor.Config().ram.average, 4);
  }
  // The slope numeric shows four decimals of a value with fourteen bits of
  // fraction.
  sim::SensorConfig config;
  config.ram.umSlope = 2048005;
  ParaRig rig(config);
  Press(rig, "BTNGet");
  rig.ui.SetCtrlInt("DROPaverage", 4);
  Press(rig, "BTNSend");
  EXPECT_EQ(rig.sensor.Config().ram.umSlope, 2048005u);

  // With tolerances the sensor works out, the edits show its window; the
  // ones set by hand go back as they were.
  sim::SensorConfig byMode;
  byMode.ram.toleranceMode = 5;
  byMode.ram.upperTolerance = 100;
  byMode.ram.lowerTolerance = 90;
  ParaRig windowed(byMode);
  windowed.app.sensor.measurement.toleranceWindow = 30;
  Press(windowed, "BTNGet");
  EXPECT_EQ(windowed.ui.GetCtrlInt("NEDITToleranceUP"), 30);
  windowed.ui.SetCtrlInt("DROPaverage", 4);
  Press(windowed, "BTNSend");
  EXPECT_EQ(windowed.sensor.Config().ram.upperTolerance, 100);
  EXPECT_EQ(windowed.sensor.Config().ram.lowerTolerance, 90);
}

// The held value lasts only until the user moves the control, also back to
// where it was: then the control's value is the user's choice.
TEST(SensorValues, AMovedControlSendsWhatItShows) {
  sim::SensorConfig config;
  config.ram.exposureTime = 0;
  config.eeprom.exposureTime = 0;
  ParaRig rig(config);
  Press(rig, "BTNGet");
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), 1.4);
  EXPECT_NE(Help(rig, "SLIDEIntegrationTime").find("the sensor holds 0.00 ms"), std::string::npos);

  // Untouched, the EEPROM write has nothing to change.
  rig.SetRadio("RBTEeprom", 1);
  Press(rig, "BTNSend");
  EXPECT_TRUE(rig.ui.Confirms().empty());
  EXPECT_EQ(rig.sensor.Config().eeprom.exposureTime, 0);

  rig.SetRadio("RBTRam", 1);
  Enter(rig, "SLIDEIntegrationTime", 2.0);
  Enter(rig, "SLIDEIntegrationTime", 1.4);
  EXPECT_EQ(Help(rig, "SLIDEIntegrationTime").find("the sensor holds"), std::string::npos);
  Press(rig, "BTNSend");
  EXPECT_EQ(rig.sensor.Config().ram.exposureTime, 1400);
}

// A typed value is marked until the sensor has it: a frame round the
// control, "not sent" on Enter, a word in the help. Send, a Get and the
// sensor's own setpoint in a measurement frame each take the mark away.
TEST(SensorValues, ValuesNotSentAreMarkedUntilTheSensorHasThem) {
  ParaRig rig;
  Press(rig, "BTNGet");
  EXPECT_TRUE(rig.app.sensor.params.unsentControls.empty());
  EXPECT_NE(Help(rig, "NEDITTeach").find("Send takes this value to the sensor."), std::string::npos);

  Enter(rig, "NEDITTeach", 600);
  EXPECT_TRUE(Marked(rig, "NEDITTeach"));
  EXPECT_EQ(rig.Status(), "Teach-Value: not sent - Send takes it to the sensor");
  EXPECT_NE(Help(rig, "NEDITTeach").find("Not sent: the sensor still has 512."), std::string::npos);
  Press(rig, "BTNSend");
  EXPECT_FALSE(Marked(rig, "NEDITTeach"));
  EXPECT_EQ(rig.sensor.Config().ram.teachValue, 600);

  // Back to what the sensor has: no mark, no word.
  Enter(rig, "NEDITTeach", 700);
  Enter(rig, "NEDITTeach", 600);
  EXPECT_FALSE(Marked(rig, "NEDITTeach"));
  EXPECT_EQ(rig.Status(), "Teach-Value: not sent - Send takes it to the sensor") << "left from 700";

  Enter(rig, "SLIDEIntegrationTime", 3.0);
  EXPECT_TRUE(Marked(rig, "SLIDEIntegrationTime"));
  Press(rig, "BTNGet");
  EXPECT_FALSE(Marked(rig, "SLIDEIntegrationTime"));

  // A set loaded from a file is not in the sensor either.
  const std::string file = rig.File("para.ini");
  std::ofstream(file, std::ios::binary) << "[PARA]\nPower = 300\n";
  rig.SetRadio("RBTFile", 1);
  rig.ui.QueueFileSelect(1, file);
  rig.ui.Click("BTNGet");
  EXPECT_TRUE(Marked(rig, "SLIDEpower"));
  EXPECT_FALSE(Marked(rig, "SLIDEIntegrationTime"));
  rig.SetRadio("RBTRam", 1);
  Press(rig, "BTNSend");
  EXPECT_FALSE(Marked(rig, "SLIDEpower"));

  Enter(rig, "NEDITTeach", 300);
  EXPECT_TRUE(Marked(rig, "NEDITTeach"));
  MeasurementFrame frame;
  frame.reference = 620;  // the sensor was taught on its housing meanwhile
  EvaluateMeasurementFrame(rig.app.sensor, rig.app.ui, frame);
  EXPECT_EQ(rig.ui.GetCtrlInt("NEDITTeach"), 620);
  EXPECT_FALSE(Marked(rig, "NEDITTeach"));
}

// The threshold drawn from a slider value the sensor does not have is a
// preview and says so, in FIXED and in AUTO mode, until Send. The curve the
// sensor stores, drawn by the video loop in AUTO mode, is none.
TEST(SensorValues, ThresholdFromAnUnsentSliderIsAPreview) {
  auto yName = [](ParaRig& rig) {
    const auto& axes = rig.ui.Graph("GRAPHVideo").axes;
    const auto y = axes.find(Axis::YLeft);
    return y == axes.end() ? std::string() : y->second.name;
  };
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    sim::SensorConfig config;
    config.ram.videoThdMode = static_cast<uint16_t>(mode);
    ParaRig rig(config);
    Press(rig, "BTNGet");
    EXPECT_EQ(yName(rig), "");
    Enter(rig, "SLIDEVideoThreshold", 60);
    EXPECT_EQ(yName(rig), "preview (not sent)");
    PlotVideoCycle(rig.app.sensor, rig.app.ui);
    EXPECT_EQ(yName(rig), mode == 0 ? "preview (not sent)" : "");
    Press(rig, "BTNSend");
    EXPECT_EQ(yName(rig), "");
  }
}

}  // namespace
}  // namespace torix
