// Making sure the sensor at the other end of a fresh link belongs to the
// family and firmware this program serves, and learning its hardware: pixel
// count, video scale, calibration page and parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/hardware_info.h"

namespace torix {

struct App;

// Families whose firmware this program refuses, in the order they are tried.
struct SensorFamily {
  const char* prefix;
  int32_t linkFault;  // what ShowLinkFault gets
  const char* popupText;
  const char* statusText;
};
std::span<const SensorFamily> ForeignFamilies();
inline constexpr const char* kOwnFamilyPrefix = "TORIX-CAM";

// Accepted firmware versions (× 100).
constexpr int16_t kFirmwareVersionMin = 400;
constexpr int16_t kFirmwareVersionMax = 409;
// Shortest firmware-information payload that counts as an answer.
constexpr int32_t kFirmwareInfoMinLength = 72;

// The four tokens of the firmware text, split the way a C tokenizer does:
// up to ".", up to ".", up to " ", up to " " (missing tokens are empty).
struct FirmwareTokens {
  std::string t1, t2, t3, t4;
};
FirmwareTokens SplitFirmwareInfo(const std::string& info);
// t1 "." t2, three blanks, t4 (t3, the minor version, is left out).
std::string ComposeFirmwareType(const std::string& info);
// The firmware text: at most 72 bytes, ending at the first zero byte.
std::string FirmwareInfoFromPayload(const uint8_t* payload, size_t length);

// Pixel counts whose 256 video samples spread evenly over the line.
bool IsKnownPixelCount(int pixelCount);
// pixelAxis for a pixel count; an unknown count is taken as 1024 (4 × i).
// Returns the pixel count actually used.
int BuildPixelAxis(int pixelCount, AxisTable& axis);

// The steps of the identification. Results as the callers expect them:
int32_t CheckEcho(App& app);         // 1 or 0
int32_t ReadFirmwareInfo(App& app);  // reply payload length, or -1
int32_t ReadHardwareInfo(App& app);  // 1 or 0
// 1 identified and parameters read; 0 a step failed (sensor refused or
// unreadable); -1 everything but the calibration page succeeded.
int32_t IdentifySensor(App& app);

}  // namespace torix
