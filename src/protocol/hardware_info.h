// The hardware-information block: the first 36 payload bytes of the reply
// to command 0x0A, and its byte codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torix {

// Samples of a video frame and of a threshold curve (command 0x09).
constexpr size_t kVideoSamples = 256;

// First 36 payload bytes of the hardware-information reply (0x0A).
struct HardwareInfo {
  uint32_t sensorTypeCode = 356121;
  uint32_t articleCode = 571490;
  std::array<uint8_t, 4> reserved8{};
  int16_t serialNumber = 0;
  int16_t firmwareVersion = 0;
  uint16_t reserved16 = 1024;
  int16_t pixelCount = 4096;
  uint16_t reserved20 = 1;
  uint16_t reserved22 = 1024;
  int16_t videoRange = 0;
  std::array<uint8_t, 10> reserved26{};
};
constexpr size_t kHardwareInfoSize = 36;

// Little-endian, byte for byte as the sensor sends it.
HardwareInfo DecodeHardwareInfo(const uint8_t* b);

std::array<uint8_t, kHardwareInfoSize> EncodeHardwareInfo(const HardwareInfo& hw);

}  // namespace torix
