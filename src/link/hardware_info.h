// What the identification learns about the connected sensor, and the display
// values derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/frame.h"

namespace torix {

constexpr size_t kVideoSamples = 256;
using AxisTable = std::array<double, kVideoSamples>;

// Sensor type codes the program knows.
constexpr uint32_t kSensorTypeS9226 = 356120;
constexpr uint32_t kSensorTypeCam = 356121;
constexpr uint32_t kSensorType356177 = 356177;
// Article code of the 512 mm camera variant.
constexpr uint32_t kArticleCam512Cl = 571745;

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

// Little-endian, byte for byte as the sensor sends it. Inline so the
// simulated sensor shares the layout without linking the link module.
inline HardwareInfo DecodeHardwareInfo(const uint8_t* b) {
  HardwareInfo hw;
  hw.sensorTypeCode = ReadU32(b + 0);
  hw.articleCode = ReadU32(b + 4);
  for (size_t i = 0; i < hw.reserved8.size(); ++i) hw.reserved8[i] = b[8 + i];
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

inline std::array<uint8_t, kHardwareInfoSize> EncodeHardwareInfo(const HardwareInfo& hw) {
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

// Texts of the identity are held to this many characters.
constexpr size_t kIdentityTextMax = 72;

struct IdentityState {
  HardwareInfo hw;
  std::string firmwareType = "V4.0";
  std::string firmwareInfoText;
  int32_t sensorUnusable = 0;
  AxisTable pixelAxis = [] {
    AxisTable a{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = 4.0 * static_cast<double>(i);
    return a;
  }();
  uint16_t minPixel = 0;
  uint16_t maxPixel = 0;
  uint16_t videoFullScale = 255;
  double minExposureMs = 0.0;
  uint16_t mmDecimals = 1;
  uint16_t hardwareTypeNo = 3;
  // Mirror of the hardware description box, lines 0..4, as last written by
  // the identification and the optical description.
  std::array<std::string, 5> hwDescriptionText{};
};

}  // namespace torix
