// The light path of the simulated sensor: an LED lighting the pixel line with
// a bell-shaped profile, an object swinging slowly through it and casting a
// shadow, a little noise; and the sensor's own edge evaluation of that line.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "protocol/hardware_info.h"
#include "protocol/parameter_set.h"
#include "sim/model/sensor_config.h"

namespace torix::sim {

// 256 signed 16-bit threshold values, one per video sample.
using ThresholdCurve = std::array<int16_t, kVideoSamples>;
using VideoProfile = std::array<uint16_t, kVideoSamples>;

// Pixels of the line the scene draws (the hardware's pixelCount, kept sane).
int LinePixels(const HardwareInfo& hw);
// Video full scale: 256 or 1024, as the hardware record announces it.
int VideoFullScale(const HardwareInfo& hw);

struct LineScan {
  std::vector<uint16_t> pixels;  // pixel p (1-based) is pixels[p - 1]
  uint16_t actualPower = 0;
  uint16_t actualExposure = 0;   // microseconds
};

// One exposure of the line at time nowS.
LineScan ScanLine(const SensorConfig& config, const ParameterSet& ram, double nowS,
                  std::mt19937& rng);
// The line as the sensor would see it uncovered, without noise: the base of
// the start threshold curves.
LineScan BareLine(const SensorConfig& config, const ParameterSet& ram);

// 256 samples, sample i taken at pixel i * pixelCount / 256.
VideoProfile VideoSamples(const LineScan& scan);
// The AUTO curve a threshold store computes: profile x percent / 100.
ThresholdCurve ScaledCurve(const VideoProfile& profile, uint16_t percent);

struct EdgeResult {
  uint16_t leftEdge = 0;
  uint16_t rightEdge = 0;
  uint16_t measValue = 0;
  uint16_t edgeCount = 0;
  uint32_t measValueUm = 0;
  uint16_t sideTest1 = 0;  // dark pixels left of the first edge
  uint16_t sideTest2 = 0;  // dark pixels right of it
  uint16_t darkPixels = 0;
};

// Edges inside the evaluation window, against the FIXED threshold
// (videoThdFix % of full scale) or the stored AUTO curve; the value follows
// evalMode: 0 left edge, 1 right edge, 2 width, 3 and 4 centre.
EdgeResult EvaluateLine(const LineScan& scan, const ParameterSet& ram, const ThresholdCurve& curve,
                        int fullScale);

}  // namespace torix::sim
