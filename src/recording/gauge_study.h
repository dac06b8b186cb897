// The type-1 gauge study: one reference part measured many times tells
// whether the sensor is fit to judge parts of a given tolerance. The spread
// may take up at most a fifth of the tolerance (Cg), and the spread and the
// offset from the reference together at most a tenth of it on one side (Cgk).
//
//   Cg  = 0.2 T / (6 s)
//   Cgk = (0.1 T - |mean - reference|) / (3 s)
//
// with T the tolerance, s the sample standard deviation; both must reach 1.33.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace torix {

inline constexpr double kGaugeCapabilityLimit = 1.33;
// Fewer measurements say too little about the spread.
inline constexpr size_t kGaugeMinMeasurements = 25;

struct GaugeStudy {
  size_t n = 0;
  double reference = 0.0;  // mm
  double tolerance = 0.0;  // mm
  double mean = 0.0;
  double sigma = 0.0;      // sample standard deviation
  double bias = 0.0;       // mean - reference
  bool spread = false;     // false: every value the same, no Cg or Cgk
  double cg = 0.0;
  double cgk = 0.0;
};

// Needs at least two values; with fewer, n tells and there is no spread.
GaugeStudy ComputeGaugeStudy(std::span<const double> valuesMm, double reference, double tolerance);

// "capable", "not capable" or "no spread".
const char* GaugeVerdict(const GaugeStudy& study);

// Why the values and the limits cannot make a study, or nothing.
std::optional<std::string> GaugeStudyRefusal(size_t n, double tolerance);

// The report as text lines, and as one JSON object (with the values) on one line.
std::string FormatGaugeStudyText(const GaugeStudy& study);
std::string FormatGaugeStudyJson(const GaugeStudy& study, std::span<const double> valuesMm);
// One line for the viewer: Cg, Cgk, bias and verdict.
std::string FormatGaugeStudyLine(const GaugeStudy& study);

}  // namespace torix
