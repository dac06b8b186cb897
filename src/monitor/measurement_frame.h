// The 40-byte measurement record of the reply to command 0x08.
// (Field layout filled in by the monitor module.)
#pragma once

#include <array>
#include <cstdint>

namespace torix {

struct MeasurementFrame {
  std::array<uint8_t, 40> raw{};
};

}  // namespace torix
