#include "params/identity_comments.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ini_file.h"

namespace torix {
namespace {

TEST(IdentityComments, NameTheSensorTheTimeAndTheProgram) {
  const SystemPort::DateTime when{2027, 1, 3, 8, 4, 5};
  const std::string written = "written 2027-01-03 08:04:05 by TORIX-LineView V4.0 (Build: V4.0.0  17/Mar/2016)";
  IdentityState identified;
  // As it comes from the sensor: padded with blanks and zeros to 80 bytes.
  identified.firmwareInfoText = std::string("TORIX-CAM.V4.02 17.03.2016 SIM  ") + std::string(48, '\0');
  identified.hw.serialNumber = 1234;
  identified.hw.sensorTypeCode = 356121;
  EXPECT_EQ(IdentityCommentLines(identified, when),
            (std::vector<std::string>{
                "sensor: serial number 1234, firmware TORIX-CAM.V4.02 17.03.2016 SIM, type 356121",
                written}));
  EXPECT_EQ(IdentityCommentLines(IdentityState{}, when),
            (std::vector<std::string>{"sensor: not identified", written}));
}

// Each comment stays one line, whatever a sensor's text holds, and the
// reader skips it.
TEST(IdentityComments, StayCommentLinesAboveTheFirstSection) {
  IniText ini;
  ini.leadingComments = {"firmware A\r\n[PARA]\r\nPower = 5", "second"};
  ini.PutInt("PARA", "Power", 600);
  const std::string text = ini.FormatText();
  EXPECT_EQ(text, "; firmware A  [PARA]  Power = 5\r\n; second\r\n[PARA]\r\nPower = 600\r\n\r\n");
  IniText read;
  read.ParseText(text);
  EXPECT_EQ(read.GetInt("PARA", "Power").value(), 600);
  EXPECT_EQ(read.sections.size(), 1u);
}

}  // namespace
}  // namespace torix
