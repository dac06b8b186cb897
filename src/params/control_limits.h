// The limits the parameter controls enforce the moment the user touches
// them: plain arithmetic over the values involved, no window.
#pragma once

#include <cstdint>

namespace torix {

// Upper tolerance: the setpoint plus the tolerance must stay on the pixel
// line. A setpoint at or beyond the line's end leaves no room: 0.
uint16_t LimitUpperTolerance(int value, int teachValue, int pixelCount);
// Lower tolerance: below the setpoint. A setpoint of 0 leaves no room: 0.
uint16_t LimitLowerTolerance(int value, int teachValue);

// The pixels the evaluation window may use.
struct PixelBounds {
  int minPixel = 1;
  int maxPixel = 1;
};
// Before a sensor is identified its bounds are unknown (0); the hardware's
// pixel count stands in for them then, so a clamp never goes below pixel 0.
PixelBounds EvalWindowBounds(int minPixel, int maxPixel, int pixelCount);
// Begin: at least minPixel, above maxPixel it becomes maxPixel - 1.
int ClampEvalBegin(int value, PixelBounds bounds);
// End: at most maxPixel, below minPixel it becomes minPixel + 1.
int ClampEvalEnd(int value, PixelBounds bounds);

// A light source that is only switched on or off: up to 500 is off (0),
// above it fully on (1000).
int SnapOnOffPower(int value);

// The shortest exposure a CCD operation mode allows, in ms: the faster
// modes read the line in half or a quarter of the time.
double MinimumExposureMs(double sensorMinimumMs, int ccdOpMode);

// The exposure slider's own minimum for a CCD operation mode, in ms, as a
// shown set puts it in place: half the sensor's minimum in mode 1, 0.4 ms in
// mode 2, the sensor's minimum otherwise.
double ExposureSliderMinimumMs(double sensorMinimumMs, int ccdOpMode);

// Teach numeric: above pixelCount it becomes pixelCount - 1, 0 becomes 1.
int LimitTeachValue(int value, int pixelCount);

}  // namespace torix
