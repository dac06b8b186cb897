/*
 * Each function corrects one requested value from its arguments alone and keeps no state;
 * EvalWindowBounds supplies the bounds both evaluation clamps take.
 */
#include "params/control_limits.h"

#include <algorithm>

namespace torix {

uint16_t LimitUpperTolerance(int value, int teachValue, int pixelCount) {
  // With 2048 pixels and a teach value of 2000, a tolerance of 48 passes unchanged, while 49
  // becomes 47.
  if (teachValue + value <= pixelCount) return static_cast<uint16_t>(value);
  return static_cast<uint16_t>(std::max(pixelCount - teachValue - 1, 0));
}

uint16_t LimitLowerTolerance(int value, int teachValue) {
  if (value <= teachValue) return static_cast<uint16_t>(value);
  return static_cast<uint16_t>(std::max(teachValue - 1, 0));
}

PixelBounds EvalWindowBounds(int minPixel, int maxPixel, int pixelCount) {
  if (maxPixel > 0) return {minPixel, maxPixel};
  // At least 2, so that minPixel + 1 and maxPixel - 1 in the two clamps stay within the bounds.
  return {1, std::max(pixelCount, 2)};
}

int ClampEvalBegin(int value, PixelBounds bounds) {
  if (value < bounds.minPixel) return bounds.minPixel;
  if (value > bounds.maxPixel) return std::max(bounds.maxPixel - 1, 0);
  return value;
}

int ClampEvalEnd(int value, PixelBounds bounds) {
  if (value > bounds.maxPixel) return bounds.maxPixel;
  if (value < bounds.minPixel) return bounds.minPixel + 1;
  return value;
}

int SnapOnOffPower(int value) { return value > 500 ? 1000 : 0; }

double MinimumExposureMs(double sensorMinimumMs, int ccdOpMode) {
  switch (ccdOpMode) {
    case 1:
      return sensorMinimumMs / 2.0;
    case 2:
      return sensorMinimumMs / 4.0;
    default:
      return sensorMinimumMs;
  }
}

double ExposureSliderMinimumMs(double sensorMinimumMs, int ccdOpMode) {
  switch (ccdOpMode) {
    case 1:
      return sensorMinimumMs / 2.0;
    case 2:
      // Fixed, unlike MinimumExposureMs: a sensor minimum of 1.0 ms gives 0.25 ms there and 0.4 ms
      // here.
      return 0.4;
    default:
      return sensorMinimumMs;
  }
}

int LimitTeachValue(int value, int pixelCount) {
  // With 2048 pixels, 2048 stays and 2049 becomes 2047.
  if (value > pixelCount) return std::max(pixelCount - 1, 1);
  if (value < 1) return 1;
  return value;
}

}  // namespace torix
