// The 28-byte calibration record at the start of XFLASH page 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torix {

constexpr size_t kCalibrationRecordSize = 28;

struct CalibrationRecord {
  uint32_t hwType = 571745;
  uint32_t objectiveCode = 0;
  uint16_t serialNo = 0;
  uint16_t xfSize = 2048;
  uint16_t reservedA = 0;
  uint16_t reservedB = 0;
  uint32_t umSlope = 2048000;
  uint32_t objectDistanceUm = 1000000;
  uint32_t fieldSizeUm = 500000;
};

std::array<uint8_t, kCalibrationRecordSize> EncodeCalibrationRecord(const CalibrationRecord& r);
CalibrationRecord DecodeCalibrationRecord(const uint8_t* bytes);

}  // namespace torix
