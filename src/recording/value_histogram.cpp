#include "recording/value_histogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torix {

Histogram MakeHistogram(std::span<const double> values, double min, double max, double quantum,
                        size_t maxBins) {
  Histogram h;
  if (values.empty() || !(max >= min)) return h;
  const double wanted =
      std::clamp(std::round(std::sqrt(static_cast<double>(values.size()))), 1.0,
                 static_cast<double>(std::max<size_t>(maxBins, 1)));
  const double span = max - min;
  if (quantum > 0.0) {
    // The tiny allowance keeps a width that is already a whole number of
    // steps from growing by one through rounding.
    const double steps = std::max(1.0, std::ceil(span / wanted / quantum - 1e-9));
    h.width = steps * quantum;
    h.first = (std::round(min / quantum) - 0.5) * quantum;
  } else if (span > 0.0) {
    h.width = span / wanted;
    h.first = min;
  } else {
    // One value, no grid: one bin around it.
    h.width = std::max(std::fabs(min) * 1e-3, 1e-9);
    h.first = min - h.width / 2.0;
  }
  // The allowance keeps rounding from adding an empty bin past the largest value.
  const auto bins = static_cast<size_t>(std::max(1.0, std::ceil((max - h.first) / h.width - 1e-9)));
  h.counts.assign(bins, 0);
  for (const double v : values) {
    const double at = std::floor((v - h.first) / h.width);
    // The largest value may land one past the end through rounding.
    const size_t bin = at < 0.0 ? 0 : std::min(static_cast<size_t>(at), bins - 1);
    ++h.counts[bin];
  }
  return h;
}

Curve NormalCurve(double mean, double sigma, size_t n, double binWidth, double from, double to,
                  size_t points) {
  Curve c;
  if (!(sigma > 0.0) || points < 2 || !(to > from)) return c;
  c.x.reserve(points);
  c.y.reserve(points);
  const double scale = static_cast<double>(n) * binWidth / (sigma * std::sqrt(2.0 * std::numbers::pi));
  for (size_t i = 0; i < points; ++i) {
    const double x = from + (to - from) * static_cast<double>(i) / static_cast<double>(points - 1);
    const double z = (x - mean) / sigma;
    c.x.push_back(x);
    c.y.push_back(scale * std::exp(-0.5 * z * z));
  }
  return c;
}

}  // namespace torix
