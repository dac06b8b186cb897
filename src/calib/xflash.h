// Access to the sensor's XFLASH memory (calibration page and raw pages).
#pragma once

#include <cstdint>

namespace torix {

struct App;

// Reads the first `count` bytes of the calibration page; 1 or -1.
int32_t XflashReadCalibPage(App& app, uint8_t* dest, uint16_t count);

}  // namespace torix
