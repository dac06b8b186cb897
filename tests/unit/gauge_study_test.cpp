// The type-1 gauge study against values worked out by hand: 26 measurements,
// half at reference + bias + d and half at reference + bias - d, have the
// mean reference + bias and s = d * sqrt(26 / 25).
#include "recording/gauge_study.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torix {
namespace {

// Gives 26 values, one more than the least a study accepts, with all the high ones first; the JSON
// test relies on that order.
std::vector<double> TwoLevels(double centre, double d) {
  std::vector<double> values(13, centre + d);
  values.insert(values.end(), 13, centre - d);
  return values;
}

TEST(GaugeStudy, FiguresAndVerdictsWorkedOutByHand) {
  // Reference 10 mm, tolerance 0.1 mm: Cg = 0.02 / 6s, Cgk = (0.01 - |bias|) / 3s.
  const struct {
    const char* name;
    double bias;
    double d;
    double sigma;
    double cg;
    double cgk;
    const char* verdict;
  } cases[] = {
      {"on the reference", 0.0, 0.001, 0.00101980, 3.2686, 3.2686, "capable"},
      {"bias eats the margin", 0.006, 0.001, 0.00101980, 3.2686, 1.3074, "not capable"},
      {"bias below counts the same", -0.006, 0.001, 0.00101980, 3.2686, 1.3074, "not capable"},
      {"bias beyond a tenth of T", 0.012, 0.001, 0.00101980, 3.2686, -0.6537, "not capable"},
      {"spread too wide", 0.0, 0.003, 0.00305941, 1.0895, 1.0895, "not capable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> values = TwoLevels(10.0 + c.bias, c.d);
    const GaugeStudy g = ComputeGaugeStudy(values, 10.0, 0.1);
    EXPECT_EQ(g.n, 26u);
    EXPECT_NEAR(g.mean, 10.0 + c.bias, 1e-12);
    EXPECT_NEAR(g.bias, c.bias, 1e-12);
    // The tolerances here and for Cg and Cgk follow the decimals given in the table: eight for
    // sigma, four for the two indices.
    EXPECT_NEAR(g.sigma, c.sigma, 1e-8);
    ASSERT_TRUE(g.spread);
    EXPECT_NEAR(g.cg, c.cg, 1e-4);
    EXPECT_NEAR(g.cgk, c.cgk, 1e-4);
    EXPECT_STREQ(GaugeVerdict(g), c.verdict);
  }
}

TEST(GaugeStudy, TheLimitItselfPassesAndNoSpreadIsNoDivision) {
  GaugeStudy g;
  g.spread = true;
  // Both indices sit exactly on the limit, so the comparison must include it.
  g.cg = g.cgk = kGaugeCapabilityLimit;
  EXPECT_STREQ(GaugeVerdict(g), "capable");
  // 1.3299 would print as 1.33 with two decimals, yet it fails: the verdict goes by the unrounded
  // value, and one index below the limit is enough.
  g.cgk = 1.3299;
  EXPECT_STREQ(GaugeVerdict(g), "not capable");

  // 76.625 is exact in binary, so the sum and the mean carry no rounding error and the deviation
  // is exactly zero. A value such as 76.6 could leave a tiny sigma and with it a huge Cg.
  const std::vector<double> constant(30, 76.625);
  const GaugeStudy flat = ComputeGaugeStudy(constant, 76.6, 0.5);
  EXPECT_FALSE(flat.spread);
  EXPECT_NEAR(flat.bias, 0.025, 1e-12);
  EXPECT_STREQ(GaugeVerdict(flat), "no spread");
  EXPECT_NE(FormatGaugeStudyText(flat).find("Cg         - (at least 1.33)\n"), std::string::npos);
  // JSON has no notation for infinity or NaN, so indices that do not exist must come out as null.
  const std::string json = FormatGaugeStudyJson(flat, constant);
  EXPECT_NE(json.find("\"cg\":null,\"cgk\":null,\"verdict\":\"no spread\""), std::string::npos) << json;
}

// An empty result means the study may go ahead; otherwise the text is the reason. 24 and 25
// measurements stand on either side of the minimum.
TEST(GaugeStudy, RefusesTooFewMeasurementsAndNoTolerance) {
  EXPECT_EQ(GaugeStudyRefusal(24, 0.1), "a gauge study needs at least 25 measurements, not 24");
  EXPECT_EQ(GaugeStudyRefusal(25, 0.1), std::nullopt);
  EXPECT_EQ(GaugeStudyRefusal(50, 0.0), "the tolerance must be above 0 mm");
  EXPECT_EQ(GaugeStudyRefusal(50, -0.1), "the tolerance must be above 0 mm");
}

TEST(GaugeStudy, ReportsAsTextAndAsOneJsonObject) {
  const std::vector<double> values = TwoLevels(10.0, 0.001);
  const GaugeStudy g = ComputeGaugeStudy(values, 10.0, 0.1);
  EXPECT_EQ(FormatGaugeStudyText(g),
            "type-1 gauge study of 26 measurements\n"
            "reference  10.000000 mm\n"
            "tolerance  0.100000 mm\n"
            "mean       10.000000 mm\n"
            "bias       0.000000 mm\n"
            "sigma      0.001020 mm\n"
            "Cg         3.27 (at least 1.33)\n"
            "Cgk        3.27 (at least 1.33)\n"
            "verdict    capable\n");
  const std::string json = FormatGaugeStudyJson(g, values);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(json.rfind("{\"n\":26,\"reference\":10,\"tolerance\":0.1,\"mean\":", 0), 0u) << json;
  EXPECT_NE(json.find(",\"verdict\":\"capable\",\"values\":[10.001,10.001,"), std::string::npos) << json;
  // The last nine characters, newline included, show that the list ends with a low value and that
  // nothing follows the object.
  EXPECT_EQ(json.substr(json.size() - 9), ",9.999]}\n");
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
}

}  // namespace
}  // namespace torix
