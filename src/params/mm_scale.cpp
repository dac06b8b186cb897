/*
 * Multiplies the pixel axis by the slope's millimetres per pixel; the field size is the largest
 * entry, so it follows the loop.
 */
#include "params/mm_scale.h"

#include <algorithm>

#include "session/sensor_session.h"

namespace torix {

void UpdateMmScale(SensorSession& sensor, uint32_t umSlope) {
  ParameterState& p = sensor.params;
  p.mmPerPixel = umSlope / kSlopeToMm;
  for (size_t i = 0; i < kVideoSamples; ++i) p.mmAxis[i] = sensor.identity.pixelAxis[i] * p.mmPerPixel;
  p.fieldSizeMm = *std::max_element(p.mmAxis.begin(), p.mmAxis.end());
}

}  // namespace torix
