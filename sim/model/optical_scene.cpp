#include "sim/model/optical_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torix::sim {
namespace {

constexpr double kMinExposureUs = 1400.0;  // the hardware's shortest exposure
constexpr double kMaxExposureUs = 10000.0;
constexpr double kPeakShape = 0.92;        // brightest point of the LED profile
constexpr double kRegulatedPeak = 0.8;     // what the dynamic light modes aim for
constexpr double kShadowLevel = 0.04;      // light left in the object's shadow
constexpr double kDarkOffset = 0.01;       // the pixels' dark signal
constexpr double kEdgeRampPx = 2.0;        // optical blur of the shadow edges
constexpr double kReferenceLine = 1024.0;  // object sizes are given for this line

// Relative LED illumination at pixel p: bright in the middle, about half at
// the ends, with a faint ripple from the lens.
double Illumination(int p, int pixels) {
  const double u = (p - (pixels + 1) / 2.0) / pixels;
  return 0.30 + 0.62 * std::exp(-(u / 0.42) * (u / 0.42)) +
         0.015 * std::sin(2.0 * std::numbers::pi * 7.0 * u);
}

// The illumination of every pixel of a line, computed once per line length:
// it is the same for every scan, and the transcendental maths per pixel was
// most of the cost of a measurement reply. One table per thread keeps
// sensors served from different threads apart.
const std::vector<double>& IlluminationProfile(int pixels) {
  thread_local std::vector<double> profile;
  if (profile.size() != static_cast<size_t>(pixels)) {
    profile.resize(static_cast<size_t>(pixels));
    for (int p = 1; p <= pixels; ++p) profile[static_cast<size_t>(p - 1)] = Illumination(p, pixels);
  }
  return profile;
}

// Fraction of light reaching pixel p past an object centred at `centre`.
double Transmission(double p, double centre, double halfWidth) {
  const double d = std::abs(p - centre) - halfWidth;  // < 0 inside the shadow
  const double ramp = kEdgeRampPx / 2.0;
  if (d <= -ramp) return kShadowLevel;
  if (d >= ramp) return 1.0;
  return kShadowLevel + (1.0 - kShadowLevel) * (d + ramp) / kEdgeRampPx;
}

struct LightSetting {
  double gain = 1.0;
  uint16_t power = 0;
  uint16_t exposureUs = 0;
};

// Power and exposure in use: as set in STATIC mode; in the dynamic modes the
// sensor regulates one of them so the profile peaks near 80 % of full scale.
LightSetting Light(const ParameterSet& ram) {
  double power = std::min<double>(ram.power, 1000.0);
  if (ram.ledSource == 3) power = ram.power > 500 ? 1000.0 : 0.0;  // on/off LED
  double exposure = ram.exposureTime > 0
                        ? std::clamp<double>(ram.exposureTime, 100.0, kMaxExposureUs)
                        : kMinExposureUs;
  if (ram.powerMode == 1) {
    power = std::clamp(1000.0 * kRegulatedPeak / (kPeakShape * exposure / kMinExposureUs), 1.0,
                       1000.0);
  } else if (ram.powerMode == 2) {
    exposure = power > 0 ? std::clamp(kMinExposureUs * kRegulatedPeak / (kPeakShape * power / 1000.0),
                                      100.0, kMaxExposureUs)
                         : kMaxExposureUs;
  }
  LightSetting light;
  light.gain = (power / 1000.0) * (exposure / kMinExposureUs);
  light.power = static_cast<uint16_t>(std::lround(power));
  light.exposureUs = static_cast<uint16_t>(std::lround(exposure));
  return light;
}

// Moving average of the given order, as the sensor's video filter.
void Smooth(std::vector<uint16_t>& pixels, int order) {
  if (order < 2) return;
  const int n = static_cast<int>(pixels.size());
  std::vector<uint16_t> out(pixels.size());
  for (int i = 0; i < n; ++i) {
    const int from = std::max(0, i - order / 2);
    const int to = std::min(n - 1, from + order - 1);
    uint32_t sum = 0;
    for (int j = from; j <= to; ++j) sum += pixels[static_cast<size_t>(j)];
    out[static_cast<size_t>(i)] = static_cast<uint16_t>(sum / static_cast<uint32_t>(to - from + 1));
  }
  pixels.swap(out);
}

LineScan Draw(const SensorConfig& config, const ParameterSet& ram, double nowS, std::mt19937* rng) {
  const int pixels = LinePixels(config.hardware);
  const int fullScale = VideoFullScale(config.hardware);
  const LightSetting light = Light(ram);
  const double scale = pixels / kReferenceLine;
  const double swing = config.objectPeriodS > 0
                           ? std::sin(2.0 * std::numbers::pi * nowS / config.objectPeriodS)
                           : 0.0;
  const double centre = (pixels + 1) / 2.0 + config.objectAmplitudePx * scale * swing;
  const double halfWidth = config.objectWidthPx * scale / 2.0;
  const bool shadow = rng != nullptr && config.objectPresent;
  std::uniform_real_distribution<double> noise(-config.noiseAmplitude, config.noiseAmplitude);

  LineScan scan;
  scan.actualPower = light.power;
  scan.actualExposure = light.exposureUs;
  scan.pixels.resize(static_cast<size_t>(pixels));
  const std::vector<double>& illumination = IlluminationProfile(pixels);
  for (int p = 1; p <= pixels; ++p) {
    double level = light.gain * illumination[static_cast<size_t>(p - 1)];
    if (shadow) level *= Transmission(p, centre, halfWidth);
    level += kDarkOffset;
    if (rng != nullptr && config.noiseAmplitude > 0) level += noise(*rng);
    const double value = std::clamp(level * fullScale, 0.0, fullScale - 1.0);
    scan.pixels[static_cast<size_t>(p - 1)] = static_cast<uint16_t>(std::lround(value));
  }
  Smooth(scan.pixels, std::min<int>(ram.filterType, 64));
  return scan;
}

}  // namespace

int LinePixels(const HardwareInfo& hw) { return std::clamp<int>(hw.pixelCount, 16, 16384); }

int VideoFullScale(const HardwareInfo& hw) { return hw.videoRange == 256 ? 256 : 1024; }

LineScan ScanLine(const SensorConfig& config, const ParameterSet& ram, double nowS,
                  std::mt19937& rng) {
  return Draw(config, ram, nowS, &rng);
}

LineScan BareLine(const SensorConfig& config, const ParameterSet& ram) {
  return Draw(config, ram, 0.0, nullptr);
}

VideoProfile VideoSamples(const LineScan& scan) {
  VideoProfile samples{};
  const size_t pixels = scan.pixels.size();
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = scan.pixels[i * pixels / samples.size()];
  return samples;
}

ThresholdCurve ScaledCurve(const VideoProfile& profile, uint16_t percent) {
  ThresholdCurve curve{};
  for (size_t i = 0; i < curve.size(); ++i) {
    const int32_t value = static_cast<int32_t>(profile[i]) * percent / 100;
    curve[i] = static_cast<int16_t>(std::min<int32_t>(value, INT16_MAX));
  }
  return curve;
}

EdgeResult EvaluateLine(const LineScan& scan, const ParameterSet& ram, const ThresholdCurve& curve,
                        int fullScale) {
  EdgeResult r;
  const int pixels = static_cast<int>(scan.pixels.size());
  const int begin = std::clamp<int>(ram.evalBegin, 1, pixels);
  const int end = ram.evalEnd == 0 ? pixels : std::clamp<int>(ram.evalEnd, 1, pixels);
  if (end < begin) return r;

  const int fixed = fullScale * ram.videoThdFix / 100;
  auto threshold = [&](int p) {
    if (ram.videoThdMode != 1) return fixed;
    return static_cast<int>(curve[static_cast<size_t>(p - 1) * curve.size() / static_cast<size_t>(pixels)]);
  };
  auto value = [&](int p) { return static_cast<int>(scan.pixels[static_cast<size_t>(p - 1)]); };
  // A little hysteresis keeps noise on a slope from splitting one edge in two.
  const int hysteresis = fullScale / 100;

  std::vector<int> edges;
  bool dark = value(begin) < threshold(begin);
  int darkCount = 0;
  for (int p = begin; p <= end; ++p) {
    const int v = value(p);
    const int t = threshold(p);
    if (v < t) ++darkCount;
    if (!dark && v < t - hysteresis) {
      dark = true;
      edges.push_back(p);
    } else if (dark && v > t + hysteresis) {
      dark = false;
      edges.push_back(p);
    }
  }
  r.darkPixels = static_cast<uint16_t>(darkCount);
  r.edgeCount = static_cast<uint16_t>(std::min<size_t>(edges.size(), UINT16_MAX));
  if (edges.empty()) return r;

  r.leftEdge = static_cast<uint16_t>(edges.front());
  if (edges.size() >= 2) r.rightEdge = static_cast<uint16_t>(edges.back());
  int darkLeft = 0;
  for (int p = begin; p < edges.front(); ++p) darkLeft += value(p) < threshold(p) ? 1 : 0;
  r.sideTest1 = static_cast<uint16_t>(darkLeft);
  r.sideTest2 = static_cast<uint16_t>(darkCount - darkLeft);

  const bool both = edges.size() >= 2;
  switch (ram.evalMode) {
    case 0: r.measValue = r.leftEdge; break;
    case 1: r.measValue = both ? r.rightEdge : r.leftEdge; break;
    case 2: r.measValue = both ? static_cast<uint16_t>(r.rightEdge - r.leftEdge) : 0; break;
    default: r.measValue = both ? static_cast<uint16_t>((r.leftEdge + r.rightEdge) / 2) : 0; break;
  }
  const uint64_t um = static_cast<uint64_t>(r.measValue) * ram.umSlope / 16384u;
  r.measValueUm = static_cast<uint32_t>(std::min<uint64_t>(um, UINT32_MAX));
  return r;
}

}  // namespace torix::sim
