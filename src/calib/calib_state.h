// Calibration data the program holds: the record of XFLASH page 1, the lookup
// table buffer and the slopes the calibration pages show.
#pragma once

#include <array>
#include <cstdint>

#include "calib/calibration_record.h"

namespace torix {

struct CalibState {
  CalibrationRecord record;
  std::array<uint8_t, 4096> lookupTable{};
  double currentSlope = 0.0;  // micrometres per pixel
  double newSlope = 0.0;
};

}  // namespace torix
