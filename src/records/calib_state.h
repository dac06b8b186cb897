// Calibration data the program holds: the record of XFLASH page 1, the lookup
// table buffer, the slopes the calibration pages show, the calibration file
// last loaded and the sensor's hardware information block.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/calibration_record.h"
#include "records/unlisted_values.h"

namespace torix {

// The lookup table: at most 2048 words, little-endian, 512 bytes per XFLASH page.
constexpr size_t kLookupTableBytes = 4096;
constexpr size_t kHwInfoBlockBytes = 512;

struct CalibState {
  CalibrationRecord record;
  std::array<uint8_t, kLookupTableBytes> lookupTable{};
  // Words of lookupTable the last loaded file filled (0: it had no complete
  // lookup section, so nothing in the buffer may go to the sensor).
  uint16_t lookupWords = 0;
  double currentSlope = 0.0;  // micrometres per pixel
  double newSlope = 0.0;

  std::string calibFilePath;
  bool calibFileLoaded = false;  // after a successful load
  bool serviceMode = false;     // the XFLASH controls are shown
  // Extra items of the hardware-type and objective drop-downs for codes a
  // sensor holds that they have no item for.
  UnlistedValues unlisted;

  // Filled from the sensor for the hardware info file only.
  std::array<uint8_t, kHwInfoBlockBytes> hwInfoBlock{};
};

}  // namespace torix
