// After a calibration saved from the Adjust page, every read-out that works
// with the slope in use works with the saved one; the factory record keeps
// its own until the XFLASH is written.
#include <gtest/gtest.h>

#include <string>

#include "behaviour/recorder_rig.h"

namespace torix::testing {
namespace {

// A reference that the still object's 613 pixels make 120 µm a pixel,
// calculated and saved on the Adjust page.
void CalibrateTo120(RecorderRig& rig) {
  rig.app.sensor.measurement.measValue = 613;
  rig.ui.SetCtrlInt("CheckActivateCalib", 1);
  for (const char* b : {"ButtonAcceptCalib", "ButtonRefreshCalib"}) rig.ui.SetCtrlAttribute(b, Attr::Dimmed, 0);
  rig.ui.SetCtrlDouble("refLengthNum", 73.56);
  ASSERT_TRUE(rig.ui.Click("ButtonAcceptCalib"));
  ASSERT_TRUE(rig.ui.Click("ButtonRefreshCalib"));
  ASSERT_EQ(rig.app.sensor.params.set.umSlope, 120u * 16384u);
}

TEST(SlopeInUse, ReadOutsAndTheRecordFileFollowASavedCalibration) {
  RecorderRig rig;
  const CalibrationRecord factory = rig.app.sensor.calib.record;
  ASSERT_EQ(factory.umSlope, 125u * 16384u);
  CalibrateTo120(rig);

  // The teach value typed afterwards is shown in millimetres of the new slope.
  rig.ui.SetCtrlInt("NEDITTeach", 500);
  ASSERT_TRUE(rig.ui.Fire("NEDITTeach", Event::Commit));
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("teachMmDisplay"), 60.0);

  // The recording names the slope its millimetre column was converted with.
  ASSERT_TRUE(rig.ui.Click("CBTNStartRecord"));
  const std::string record = rig.Record();
  EXPECT_NE(record.find("SLOPE-VALUE [\xB5m/pixel]:\t120\r\n"), std::string::npos) << record;
  ASSERT_FALSE(rig.DataLines().empty());
  EXPECT_EQ(rig.DataLines()[0].substr(9), "613\t413\t613\t2\t73.560000");

  // The factory record is left as the sensor's XFLASH holds it.
  EXPECT_EQ(rig.app.sensor.calib.record.umSlope, factory.umSlope);
}

}  // namespace
}  // namespace torix::testing
