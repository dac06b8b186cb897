// The millimetre scale of the graphs and read-outs, from the sensor's slope.
#pragma once

#include <cstdint>

namespace torix {

struct SensorSession;

// mmPerPixel, mmAxis and fieldSizeMm from a slope (micrometres per pixel x 16384).
void UpdateMmScale(SensorSession& sensor, uint32_t umSlope);

}  // namespace torix
