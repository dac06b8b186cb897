// The data of a saved graph as a CSV table. Curves that share their x values
// (a video profile and its threshold, the traces of the roll graph) become
// columns beside one x column; curves over different x values are written
// one point per line with the curve's name.
#pragma once

#include <string>
#include <vector>

namespace torix {

struct GraphCurve {
  std::string name;
  std::vector<double> x;
  std::vector<double> y;
};

std::string FormatGraphCsv(const std::string& xName, const std::vector<GraphCurve>& curves);

}  // namespace torix
