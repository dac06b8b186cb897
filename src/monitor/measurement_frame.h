// The 40-byte measurement record of the reply to command 0x08.
// (Field layout filled in by the monitor module.)
#pragma once

#include <array>
#include <cstdint>

namespace torix {

struct MeasurementFrame {
  std::array<uint8_t, 40> raw{};

  // The tolerance the sensor worked out itself (tolerance modes above 0).
  uint16_t ToleranceWindow() const {
    return static_cast<uint16_t>(raw[30] | (raw[31] << 8));
  }
};

}  // namespace torix
