/*
 * Reduces a series of measurements to capability figures and renders them as a text report, a JSON
 * object or a single line. ComputeGaugeStudy fills a GaugeStudy, which the verdict and the
 * formatters only read; its spread flag decides whether cg and cgk hold results or just their
 * defaults. GaugeStudyRefusal is a separate check that ComputeGaugeStudy does not make itself, so
 * a caller has to ask for it.
 */
#include "recording/gauge_study.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "records/running_stats.h"

namespace torix {
namespace {

// Shortest text that reads back to the same double; JSON has no NaN.
std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A value that rounds to zero is shown without a sign: "-0.000000" reads
// like a fault.
std::string Fixed(double value, int decimals, bool sign = false) {
  char text[64];
  std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", decimals, value);
  std::string out = text;
  // Text without a digit 1 to 9 loses its leading sign, if it has one: -0.00001 at four decimals
  // prints as "-0.0000" and leaves as "0.0000".
  if (out.find_first_not_of("+-0.") == std::string::npos) out.erase(0, out[0] == '-' || out[0] == '+');
  return out;
}

}  // namespace

GaugeStudy ComputeGaugeStudy(std::span<const double> valuesMm, double reference, double tolerance) {
  RunningStats stats;
  for (const double v : valuesMm) AddValue(stats, v);
  GaugeStudy g;
  g.n = valuesMm.size();
  g.reference = reference;
  g.tolerance = tolerance;
  g.mean = stats.mean;
  g.sigma = StandardDeviation(stats);
  g.bias = g.mean - reference;
  // Rounding leaves a constant series a spread of a few ulps, not exactly 0.
  const double resolution = 1e-12 * std::max(1.0, std::fabs(g.mean));
  // The threshold grows with the mean, as rounding does: 5e-11 at a mean of 50 mm, but never under
  // 1e-12.
  g.spread = g.n >= 2 && g.sigma > resolution;
  if (g.spread) {
    // With a tolerance of 0.1, a sigma of 0.002 and a bias of 0.001, cg is 0.02 / 0.012 = 1.67 and
    // cgk is 0.009 / 0.006 = 1.5. A bias beyond a tenth of the tolerance makes cgk negative.
    g.cg = 0.2 * tolerance / (6.0 * g.sigma);
    g.cgk = (0.1 * tolerance - std::fabs(g.bias)) / (3.0 * g.sigma);
  }
  return g;
}

const char* GaugeVerdict(const GaugeStudy& g) {
  if (!g.spread) return "no spread";
  // The unrounded values are compared, so a cg of 1.328 is "not capable" although it prints as
  // 1.33.
  return g.cg >= kGaugeCapabilityLimit && g.cgk >= kGaugeCapabilityLimit ? "capable" : "not capable";
}

std::optional<std::string> GaugeStudyRefusal(size_t n, double tolerance) {
  if (n < kGaugeMinMeasurements) {
    return "a gauge study needs at least " + std::to_string(kGaugeMinMeasurements) +
           " measurements, not " + std::to_string(n);
  }
  // The negated comparison also refuses NaN; infinity passes it and needs the second test.
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return "the tolerance must be above 0 mm";
  return std::nullopt;
}

std::string FormatGaugeStudyText(const GaugeStudy& g) {
  const std::string limit = " (at least " + Fixed(kGaugeCapabilityLimit, 2) + ")\n";
  std::string out = "type-1 gauge study of " + std::to_string(g.n) + " measurements\n";
  out += "reference  " + Fixed(g.reference, 6) + " mm\n";
  out += "tolerance  " + Fixed(g.tolerance, 6) + " mm\n";
  out += "mean       " + Fixed(g.mean, 6) + " mm\n";
  out += "bias       " + Fixed(g.bias, 6) + " mm\n";
  out += "sigma      " + Fixed(g.sigma, 6) + " mm\n";
  out += "Cg         " + (g.spread ? Fixed(g.cg, 2) : std::string("-")) + limit;
  out += "Cgk        " + (g.spread ? Fixed(g.cgk, 2) : std::string("-")) + limit;
  out += std::string("verdict    ") + GaugeVerdict(g) + "\n";
  return out;
}

std::string FormatGaugeStudyJson(const GaugeStudy& g, std::span<const double> valuesMm) {
  // JsonNumber turns this NaN into null, so a study without spread does not report the default 0.0
  // as a result.
  const double none = std::nan("");
  std::string out = "{\"n\":" + std::to_string(g.n);
  out += ",\"reference\":" + JsonNumber(g.reference);
  out += ",\"tolerance\":" + JsonNumber(g.tolerance);
  out += ",\"mean\":" + JsonNumber(g.mean);
  out += ",\"sigma\":" + JsonNumber(g.sigma);
  out += ",\"bias\":" + JsonNumber(g.bias);
  out += ",\"cg\":" + JsonNumber(g.spread ? g.cg : none);
  out += ",\"cgk\":" + JsonNumber(g.spread ? g.cgk : none);
  out += std::string(",\"verdict\":\"") + GaugeVerdict(g) + "\"";
  out += ",\"values\":[";
  for (size_t i = 0; i < valuesMm.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonNumber(valuesMm[i]);
  }
  return out + "]}\n";
}

std::string FormatGaugeStudyLine(const GaugeStudy& g) {
  std::string out = "Gauge study (N " + std::to_string(g.n) + "): ";
  if (g.spread) {
    out += "Cg " + Fixed(g.cg, 2) + "  Cgk " + Fixed(g.cgk, 2) + "  ";
  }
  out += "bias " + Fixed(g.bias, 4, /*sign=*/true) + " mm  \u03c3 " + Fixed(g.sigma, 4) + " mm: " + GaugeVerdict(g);
  return out;
}

}  // namespace torix
