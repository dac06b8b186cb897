// The 3-byte value a sensor in a streaming output mode sends by itself, one
// per measurement cycle (RS-232-Mode 3 and 4) or per IN0 trigger (mode 2),
// without a frame around it:
//
//   byte 0  1 s i e e   bit 7 set: the first byte of a value; e e the edges
//                       found (3: three or more), i IN0, s IN1 or the
//                       housing button (bits 4..6 are 0)
//   byte 1  0 v v v v v v v   value bits 0..6
//   byte 2  0 v v v v v v v   value bits 7..13
//
// The value is the measurement in pixels (0..16383). Only the first byte has
// bit 7 set, so a reader can find where a value starts; the value bytes take
// any 7-bit pattern, 0x55 among them, and a frame's sync byte proves nothing
// inside such a stream.
#pragma once

#include <array>
#include <cstdint>

namespace torix::sim {

constexpr int kStreamValueSize = 3;

struct StreamValue {
  uint16_t value = 0;      // pixels, 14 bits kept
  uint8_t edges = 0;       // 3 stands for three or more
  bool in0 = false;
  bool in1 = false;
};

std::array<uint8_t, kStreamValueSize> EncodeStreamValue(const StreamValue& v);
// False when the bytes are no value (the first without bit 7, a later one with).
bool DecodeStreamValue(const uint8_t* bytes, StreamValue& out);

}  // namespace torix::sim
