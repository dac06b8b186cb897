// A saved graph's data as CSV.
#include "platform/graph_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace torix {
namespace {

TEST(GraphTable, CurvesOverTheSameXAreColumns) {
  const std::vector<GraphCurve> curves = {{"intensity", {0, 4, 8}, {10, 900, 12}},
                                          {"threshold", {0, 4, 8}, {409, 409, 409}}};
  EXPECT_EQ(FormatGraphCsv("pixel", curves),
            "pixel,intensity,threshold\n0,10,409\n4,900,409\n8,12,409\n");
}

TEST(GraphTable, CurvesOverDifferentXArePointsWithTheirName) {
  const std::vector<GraphCurve> curves = {{"intensity", {0.5, 1.25}, {10, 20}},
                                          {"threshold", {0.5}, {409}}};
  EXPECT_EQ(FormatGraphCsv("mm", curves),
            "curve,mm,value\nintensity,0.5,10\nintensity,1.25,20\nthreshold,0.5,409\n");
}

TEST(GraphTable, EdgeCases) {
  EXPECT_EQ(FormatGraphCsv("pixel", {}), "pixel\n");
  // Names with separators are quoted; uneven x and y use the shorter.
  EXPECT_EQ(FormatGraphCsv("x", {{"a,\"b\"", {1, 2, 3}, {7, 8}}}), "x,\"a,\"\"b\"\"\"\n1,7\n2,8\n");
  // Full precision, no locale: a millimetre value keeps its digits.
  EXPECT_EQ(FormatGraphCsv("mm", {{"v", {0.1234567891}, {-1e-7}}}), "mm,v\n0.1234567891,-1e-07\n");
  // A gap in a line (no value yet) is an empty cell, not "nan".
  EXPECT_EQ(FormatGraphCsv("x", {{"v", {1, 2}, {std::nan(""), 5}}}), "x,v\n1,\n2,5\n");
}

}  // namespace
}  // namespace torix
