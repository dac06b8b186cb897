/*
 * Builds the time series and histogram tables in memory as comma-separated text with CR LF line
 * ends. Put writes the measured and computed numbers at full precision, so nothing is rounded for
 * display.
 */
#include "recording/recording_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace torix {
namespace {

// Shortest text that reads back the same; never a locale's decimal comma.
void Put(std::string& out, double value) {
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::string FormatTimeSeriesCsv(const std::vector<double>& timeS, const std::vector<double>& values,
                                size_t first, size_t last, const std::string& unit,
                                const std::optional<Band>& band) {
  std::string out = "time [s],value [" + unit + "]";
  if (band) out += ",setpoint,upper limit,lower limit";
  out += "\r\n";
  // Rows stop at the shorter of the two vectors; a first at or past that end leaves just the
  // heading.
  last = std::min({last, timeS.size(), values.size()});
  // The comparison keeps the unsigned difference from wrapping into a huge reservation.
  out.reserve(out.size() + (last > first ? last - first : 0) * (band ? 40 : 20));
  for (size_t i = first; i < last; ++i) {
    Put(out, timeS[i]);
    out += ',';
    Put(out, values[i]);
    if (band) {
      for (const double limit : {band->setpoint, band->upperLimit, band->lowerLimit}) {
        out += ',';
        Put(out, limit);
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string FormatHistogramCsv(const Histogram& h, const std::string& unit, double mean,
                               double sigma, size_t n) {
  std::string out = "from [" + unit + "],to [" + unit + "],count,normal curve\r\n";
  const bool fitted = sigma > 0.0;
  for (size_t bin = 0; bin < h.counts.size(); ++bin) {
    // Each edge comes from the bin's index, so rounding does not build up from bin to bin.
    const double from = h.first + static_cast<double>(bin) * h.width;
    Put(out, from);
    out += ',';
    Put(out, from + h.width);
    out += ',' + std::to_string(h.counts[bin]) + ',';
    if (fitted) {
      const double z = (h.Centre(bin) - mean) / sigma;
      // The normal density times n and the bin width is on the scale of the counts: 100 values,
      // width 0.1 and sigma 0.5 give about 7.98 at the mean.
      Put(out, static_cast<double>(n) * h.width / (sigma * std::sqrt(2.0 * std::numbers::pi)) *
                   std::exp(-0.5 * z * z));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace torix
