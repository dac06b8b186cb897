// The histogram of a stretch of measurement values and the normal curve
// fitted to it, for the recording viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torix {

// Bin i counts the values in [first + i * width, first + (i + 1) * width).
struct Histogram {
  double first = 0.0;
  double width = 1.0;
  std::vector<uint32_t> counts;

  double Centre(size_t bin) const { return first + (static_cast<double>(bin) + 0.5) * width; }
};

// About the square root of the number of values as bins, at most maxBins.
// Values on a grid (whole pixels, or the millimetres of whole pixels) get
// bins that are whole steps of that grid (`quantum`), centred on its points,
// so no bin stays empty only because no grid point falls into it. quantum 0:
// no grid. min and max are the values' extremes.
Histogram MakeHistogram(std::span<const double> values, double min, double max, double quantum,
                        size_t maxBins);

// The normal distribution of mean and sigma scaled to a histogram of n
// values in bins of binWidth, at `points` places from `from` to `to`.
struct Curve {
  std::vector<double> x;
  std::vector<double> y;
};
Curve NormalCurve(double mean, double sigma, size_t n, double binWidth, double from, double to,
                  size_t points);

}  // namespace torix
