// What the identification learns about the connected sensor, and the display
// values derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace torix {

constexpr size_t kVideoSamples = 256;
using AxisTable = std::array<double, kVideoSamples>;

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
  std::array<std::string, 5> hwDescriptionText{};
};

}  // namespace torix
