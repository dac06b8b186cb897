/*
 * Converts between a measurement and its three-byte form; both directions are stateless, and
 * decoding checks only the marker bits.
 */
#include "sim/model/stream_value.h"

#include <algorithm>

namespace torix::sim {

std::array<uint8_t, kStreamValueSize> EncodeStreamValue(const StreamValue& v) {
  // Wraps instead of clamping: 16384 becomes 0. Keeps bit 7 of the last byte clear.
  const uint16_t value = v.value & 0x3FFF;
  // Capping first stops a count of 4 from setting the IN0 bit.
  const uint8_t status = static_cast<uint8_t>(0x80 | std::min<uint8_t>(v.edges, 3) |
                                              (v.in0 ? 0x04 : 0) | (v.in1 ? 0x08 : 0));
  return {status, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)};
}

bool DecodeStreamValue(const uint8_t* bytes, StreamValue& out) {
  // Needs three readable bytes; on false, out stays untouched.
  if ((bytes[0] & 0x80) == 0 || (bytes[1] & 0x80) != 0 || (bytes[2] & 0x80) != 0) return false;
  out.edges = bytes[0] & 0x03;
  out.in0 = (bytes[0] & 0x04) != 0;
  out.in1 = (bytes[0] & 0x08) != 0;
  out.value = static_cast<uint16_t>(bytes[1] | (bytes[2] << 7));
  return true;
}

}  // namespace torix::sim
