/*
 * Translates the 36-byte hardware block to and from a struct, using fixed offsets that both
 * directions share. The reserved bytes are carried along too, so decoding and encoding again gives
 * back the same bytes.
 */
#include "protocol/hardware_info.h"

#include "protocol/frame.h"

namespace torix {

// Needs 36 readable bytes; anything after them is ignored.
HardwareInfo DecodeHardwareInfo(const uint8_t* b) {
  HardwareInfo hw;
  hw.sensorTypeCode = ReadU32(b + 0);
  hw.articleCode = ReadU32(b + 4);
  for (size_t i = 0; i < hw.reserved8.size(); ++i) hw.reserved8[i] = b[8 + i];
  // The 16 bits are reinterpreted as signed: 40000 on the wire reads as -25536, and the cast back
  // when encoding restores the same bits.
  hw.serialNumber = static_cast<int16_t>(ReadU16(b + 12));
  hw.firmwareVersion = static_cast<int16_t>(ReadU16(b + 14));
  hw.reserved16 = ReadU16(b + 16);
  hw.pixelCount = static_cast<int16_t>(ReadU16(b + 18));
  hw.reserved20 = ReadU16(b + 20);
  hw.reserved22 = ReadU16(b + 22);
  hw.videoRange = static_cast<int16_t>(ReadU16(b + 24));
  for (size_t i = 0; i < hw.reserved26.size(); ++i) hw.reserved26[i] = b[26 + i];
  return hw;
}

std::array<uint8_t, kHardwareInfoSize> EncodeHardwareInfo(const HardwareInfo& hw) {
  std::array<uint8_t, kHardwareInfoSize> b{};
  WriteU32(b.data() + 0, hw.sensorTypeCode);
  WriteU32(b.data() + 4, hw.articleCode);
  for (size_t i = 0; i < hw.reserved8.size(); ++i) b[8 + i] = hw.reserved8[i];
  WriteU16(b.data() + 12, static_cast<uint16_t>(hw.serialNumber));
  WriteU16(b.data() + 14, static_cast<uint16_t>(hw.firmwareVersion));
  WriteU16(b.data() + 16, hw.reserved16);
  WriteU16(b.data() + 18, static_cast<uint16_t>(hw.pixelCount));
  WriteU16(b.data() + 20, hw.reserved20);
  WriteU16(b.data() + 22, hw.reserved22);
  WriteU16(b.data() + 24, static_cast<uint16_t>(hw.videoRange));
  for (size_t i = 0; i < hw.reserved26.size(); ++i) b[26 + i] = hw.reserved26[i];
  return b;
}

}  // namespace torix
