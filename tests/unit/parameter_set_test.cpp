/*
 * Checks how out-of-range parameter values are replaced and how the resolution text is built. A
 * table drives RepairParameterSet one field at a time on a fresh set of start values, so one row
 * cannot disturb the next. A second test encodes a whole set before and after the repair and
 * compares the bytes. The resolution lookup stands apart and shares no state with the repair.
 */
#include "protocol/parameter_set.h"

#include <gtest/gtest.h>

#include <array>

#include "app/params/para_gui.h"
#include "params/parameter_repair.h"

namespace torix {
namespace {

// The member pointer lets one loop reach any 16-bit field. The 32-bit umSlope does not fit this
// type and is covered by the next test.
struct RepairCase {
  const char* name;
  uint16_t ParameterSet::*field;
  uint16_t received;
  uint16_t shown;
};

TEST(RepairParameterSet, RepairsOnlyOutOfRangeValues) {
  using P = ParameterSet;
  // A bad value does not simply go to the nearest limit: evalBegin 1025 becomes 1 while evalEnd
  // 2000 becomes 1024, and evalEnd 0 becomes 256. Rows marked "kept" pin the last legal value
  // beside a limit.
  const RepairCase cases[] = {
      {"power above 1000", &P::power, 1001, 1000},
      {"power 1000 kept", &P::power, 1000, 1000},
      {"analogMode above 7", &P::analogMode, 8, 0},
      {"analogMode 7 kept", &P::analogMode, 7, 7},
      {"polarity above 1", &P::polarity, 2, 1},
      {"evalMode 4 kept", &P::evalMode, 4, 4},
      {"evalMode 5", &P::evalMode, 5, 4},
      {"upperTolerance beyond line", &P::upperTolerance, 1025, 1024},
      {"upperTolerance 0", &P::upperTolerance, 0, 1},
      {"lowerTolerance 0", &P::lowerTolerance, 0, 1},
      {"lowerTolerance large kept", &P::lowerTolerance, 5000, 5000},
      {"videoThdMode above 1", &P::videoThdMode, 2, 0},
      {"evalBegin beyond line", &P::evalBegin, 1025, 1},
      {"evalBegin at line end kept", &P::evalBegin, 1024, 1024},
      {"evalEnd beyond line", &P::evalEnd, 2000, 1024},
      {"evalEnd 0", &P::evalEnd, 0, 256},
      {"extTriggerMode above 5", &P::extTriggerMode, 6, 0},
      {"hardwareMode above 3", &P::hardwareMode, 9, 3},
      {"average above 256", &P::average, 257, 256},
      {"powerMode above 2", &P::powerMode, 3, 0},
      {"backgroundMode above 1", &P::backgroundMode, 2, 0},
      {"ledSource above 3", &P::ledSource, 4, 3},
      {"rs232Mode above 4", &P::rs232Mode, 5, 0},
      {"rs232Baudrate above 4", &P::rs232Baudrate, 5, 4},
      {"filterType 65", &P::filterType, 65, 2},
      {"filterType 64 kept", &P::filterType, 64, 64},
      {"videoThdFix 5", &P::videoThdFix, 5, 10},
      {"videoThdFix 1000", &P::videoThdFix, 1000, 950},
      {"videoThdAuto 9", &P::videoThdAuto, 9, 10},
      {"videoThdAuto 951", &P::videoThdAuto, 951, 950},
      {"intTriggerMode above 2", &P::intTriggerMode, 3, 0},
      {"triggerPixel beyond line", &P::triggerPixel, 1100, 1024},
      {"outputMode above 1", &P::outputMode, 2, 0},
      {"exposureTime above 10000", &P::exposureTime, 10001, 10000},
      {"toleranceMode 61", &P::toleranceMode, 61, 0},
      {"toleranceMode 60 kept", &P::toleranceMode, 60, 60},
      {"teachValue has no rule", &P::teachValue, 65535, 65535},
      {"ccdOpMode has no rule", &P::ccdOpMode, 65535, 65535},
      {"analogZoomMode has no rule", &P::analogZoomMode, 65535, 65535},
  };
  for (const RepairCase& c : cases) {
    ParameterSet set;
    set.*c.field = c.received;
    // 1024 is the line length that the "beyond line" rows exceed.
    RepairParameterSet(set, 1024);
    EXPECT_EQ(set.*c.field, c.shown) << c.name;
  }
}

TEST(RepairParameterSet, StartValuesAndSlopePassUnchanged) {
  ParameterSet set;
  set.umSlope = 0xFFFFFFFF;
  const auto before = EncodeParameterSet(set);
  RepairParameterSet(set, 1024);
  // Comparing the encoded bytes catches a change in any encoded field, not just in umSlope.
  EXPECT_EQ(EncodeParameterSet(set), before);
}

// Both inputs matter: article 571611 gives 10 in mode 0 but 20 in mode 2, and in mode 2 article
// 571702 gives 28.
TEST(ResolutionText, ArticleCodeAndCcdModeGiveTheMicrons) {
  struct Case {
    uint32_t article;
    int mode;
    int microns;
  } const cases[] = {
      {571611, 0, 10}, {571452, 1, 15}, {571611, 2, 20}, {571702, 2, 28}, {571490, 0, 20},
      {571204, 1, 45}, {571629, 2, 80}, {571467, 7, 40}, {571745, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolutionMicrons(c.article, c.mode), c.microns) << c.article << " mode " << c.mode;
  }
  EXPECT_EQ(ResolutionText(10), "resolution\t\t\t\t= +/- 10\u00B5m");
}

}  // namespace
}  // namespace torix
