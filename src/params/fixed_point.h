// The fixed-point forms the sensor stores: slopes in micrometres per pixel
// x 16384, lengths in whole micrometres, both unsigned 32-bit.
#pragma once

#include <cmath>
#include <cstdint>

namespace torix {

inline constexpr double kSlopeScale = 16384.0;  // umSlope fraction bits

// Truncates toward zero and keeps the low 32 bits, as the fixed-point slope
// is stored; a value no 64-bit integer holds gives 0 instead of undefined
// behaviour.
inline uint32_t TruncateToU32(double value) {
  const double truncated = std::trunc(value);
  if (!(std::fabs(truncated) < 9.0e18)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(truncated));
}

}  // namespace torix
