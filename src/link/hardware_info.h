// What the identification learns about the connected sensor, and the display
// values derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/hardware_info.h"

namespace torix {

using AxisTable = std::array<double, kVideoSamples>;

// Sensor type codes the program knows.
constexpr uint32_t kSensorTypeS9226 = 356120;
constexpr uint32_t kSensorTypeCam = 356121;
constexpr uint32_t kSensorType356177 = 356177;
// Article code of the 512 mm camera variant.
constexpr uint32_t kArticleCam512Cl = 571745;

// Texts of the identity are held to this many characters.
constexpr size_t kIdentityTextMax = 72;

struct IdentityState {
  HardwareInfo hw;
  std::string firmwareType = "V4.0";
  std::string firmwareInfoText;
  bool sensorUnusable = false;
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
