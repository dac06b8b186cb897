// The hardware info file's text: sections, keys with their blanks, the DATA
// digits and the number forms.
#include "calib/hw_info_file.h"

#include <gtest/gtest.h>

#include <string>

#include "params/parameter_file.h"

namespace torix {
namespace {

// Takes the parameter section from PutParaIni itself, so the whole-file comparison fixes where
// that section stands and not what it holds.
std::string ParaSectionText(const ParameterSet& set) {
  IniText para;
  PutParaIni(para, set);
  return para.FormatText();
}

TEST(HwInfoFileText, WholeFileForAFixedSensor) {
  std::array<uint8_t, kHwInfoBlockBytes> block{};
  // Each pair of bytes is a word stored low byte first: 0x34, 0x12 must come out as "1234", and
  // the last pair as "ABCD".
  block[0] = 0x34;
  block[1] = 0x12;
  block[510] = 0xCD;
  block[511] = 0xAB;
  ParameterSet set;
  set.power = 77;
  CalibrationRecord record;  // 125 µm per pixel, 1000 mm, 500 mm
  record.serialNo = 4711;

  // 512 bytes make 1024 digits, cut into pieces of 80: twelve full ones hold 960, and the
  // thirteenth the other 64, here 60 zeros and "ABCD".
  const std::string zeros80(80, '0');
  std::string data;
  data += "DATA Line0001 = \"1234" + std::string(76, '0') + "\"\r\n";
  for (int piece = 2; piece <= 12; ++piece) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "DATA Line%04d = \"", piece);
    data += tag + zeros80 + "\"\r\n";
  }
  data += "DATA Line0013 = \"" + std::string(60, '0') + "ABCD\"\r\n";

  const std::string expected =
      "[GENERAL INFO]\r\n"
      "FILE TYPE:     = \"Hardware Initial File\"\r\n"
      "SCOPE VERSION: = \"TORIX-LineView Build: V4.0.0  17/Mar/2016\"\r\n"
      "FIRMWARE VERSION: = \"TORIX-CAM.V4.02 17.03.2016\"\r\n"
      "\r\n"
      "[HARDWARE INFO]\r\n" +
      data + "\r\n" + ParaSectionText(set) +
      "[CALIBDATA]\r\n"
      "HW-TYPE: = 571745\r\n"
      "SER-NO: = 4711\r\n"
      "XF-SIZE:  = 2048\r\n"
      "UM-SLOPE: = 125\r\n"
      "MM-OBJECTDIST: = 1000\r\n"
      "MM-FIELDSIZE: = 500\r\n"
      "\r\n";
  EXPECT_EQ(ComposeHwInfoIni("TORIX-CAM.V4.02 17.03.2016", block, set, record).FormatText(),
            expected);
  // Both sides of the comparison above use the same section writer, so a value it dropped would go
  // unnoticed there; this search shows that the power arrives.
  EXPECT_NE(ParaSectionText(set).find("Power = 77"), std::string::npos);
}

TEST(HwInfoFileText, ValuesAndTheirForms) {
  std::array<uint8_t, kHwInfoBlockBytes> block{};
  EXPECT_EQ(HwInfoDataHex(block), std::string(1024, '0'));
  // 29 is odd, so 256 bytes in a row all differ and a swapped or shifted byte shows.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 29 + 3);
  const std::string hex = HwInfoDataHex(block);
  ASSERT_EQ(hex.size(), 1024u);
  for (size_t w = 0; w < 256; ++w) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%02X%02X", block[2 * w + 1], block[2 * w]);
    ASSERT_EQ(hex.substr(4 * w, 4), digits) << "word " << w;
  }

  // Erased flash reads all ones: the unsigned fields stay unsigned.
  CalibrationRecord erased;
  erased.hwType = 0xFFFFFFFFu;
  erased.serialNo = 0xFFFF;
  erased.xfSize = 0xFFFF;
  // The slope is written divided by 16384: 4294967295 / 16384 gives 262143.9999389648 at 16
  // digits.
  erased.umSlope = 0xFFFFFFFFu;
  erased.objectDistanceUm = 1000900;
  // 2147483648 µm has the top bit set; read as signed it would print a negative field size.
  erased.fieldSizeUm = 0x80000000u;
  const std::string text = ComposeHwInfoIni("", block, ParameterSet{}, erased).FormatText();
  for (const char* line :
       {"HW-TYPE: = 4294967295\r\n", "SER-NO: = 65535\r\n", "XF-SIZE:  = 65535\r\n",
        "UM-SLOPE: = 262143.9999389648\r\n", "MM-OBJECTDIST: = 1000.9\r\n",
        "MM-FIELDSIZE: = 2147483.648\r\n", "FIRMWARE VERSION: = \"\"\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace torix
