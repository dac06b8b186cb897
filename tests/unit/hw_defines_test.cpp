/*
 * Pins the objective names, the order of the table's keys and the layout of the description lines.
 */
#include "calib/hw_defines.h"

#include <gtest/gtest.h>

namespace torix {
namespace {

// 571804 is one above a known code and 571745 lies between known ones, so neither a nearest match
// nor a range test would pass.
TEST(HwDefines, ObjectiveNameByExactCode) {
  const struct {
    uint32_t code;
    const char* name;
  } cases[] = {
      {571803, "ZO-R-1.2/6mm"},  {571851, "ZO-R-1.4/12.5mm"}, {571852, "ZO-R-1.4/16mm"},
      {571388, "ZO-R-1.4/25mm"}, {571536, "ZO-R-1.4/35mm"},   {571853, "ZO-R-1.8/50mm"},
      {571854, "ZO-R-1.8/75mm"}, {0, "UNKNOWN"},              {571745, "UNKNOWN"},
      {571804, "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ObjectiveName(c.code), c.name) << c.code;
}

TEST(HwDefines, TableKeysInMatchOrder) {
  const char* keys[] = {"ZOR_12_6",  "ZOR_14_12", "ZOR_14_16", "ZOR_14_25",
                        "ZOR_14_35", "ZOR_18_50", "ZOR_18_75", "UNKNOWN"};
  const auto table = ObjectiveTable();
  // The sizes must agree first, as the loop indexes keys by the table's length.
  ASSERT_EQ(table.size(), std::size(keys));
  for (size_t i = 0; i < table.size(); ++i) EXPECT_STREQ(table[i].fileKey, keys[i]);
}

// The arguments come as resolution, field size, distance, but resolution is printed last. Each
// value starts after 19 characters, whatever the length of its label.
TEST(HwDefines, DescriptionLinesAlignValuesInOneColumn) {
  const auto lines = HwDescriptionLines(571536, 125.0, 500.0, 1000.0);
  EXPECT_EQ(lines[0], " image field-size: 500.000000 [mm]");
  EXPECT_EQ(lines[1], " object distance:  1000.000000 [mm]");
  EXPECT_EQ(lines[2], " objective-type:   ZO-R-1.4/35mm");
  EXPECT_EQ(lines[3], " resolution +/-:   125.000000 [\u00b5m]");
}

}  // namespace
}  // namespace torix
