// The data of the viewer's plots as CSV tables, written beside their
// pictures: a spreadsheet reads them as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recording/value_histogram.h"

namespace torix {

// The band drawn with the values, in their unit.
struct Band {
  double setpoint = 0.0;
  double upperLimit = 0.0;
  double lowerLimit = 0.0;
};

// "time [s],value [UNIT]" and, with a band, its three limits on every line.
std::string FormatTimeSeriesCsv(const std::vector<double>& timeS, const std::vector<double>& values,
                                size_t first, size_t last, const std::string& unit,
                                const std::optional<Band>& band);

// One line per bin: its lower edge, upper edge, count and the fitted
// normal curve at its centre (empty without spread).
std::string FormatHistogramCsv(const Histogram& histogram, const std::string& unit, double mean,
                               double sigma, size_t n);

}  // namespace torix
