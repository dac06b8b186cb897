// Making sure the sensor at the other end of a fresh link belongs to the
// family and firmware this program serves, and learning its hardware: pixel
// count, video scale, calibration page and parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/hardware_info.h"
#include "link/link_result.h"

namespace torix {

struct SensorSession;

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

// The steps of the identification; each has written its text to statusText.
LinkResult CheckEcho(SensorSession& sensor);
// The firmware text's reply: its payload length.
Result<uint16_t> ReadFirmwareInfo(SensorSession& sensor);
LinkResult ReadHardwareInfo(SensorSession& sensor);

// Why a sensor was not identified. Each step has left its text in
// statusText; the result carries it too.
enum class IdentifyError : uint8_t {
  None,
  NoAnswer,             // the echo failed: nothing, too little or no header came back
  FirmwareUnread,       // no firmware text, or one too short
  ForeignFamily,        // a sensor of another family: refused
  UnsupportedFirmware,  // one of ours, with a firmware version this program does not serve: refused
  HardwareUnread,       // the hardware record could not be read
  CalibPageUnread,      // everything but the calibration page succeeded
  LinkNotOpened,        // the port did not open or the server did not answer (the stored link)
  NotAsked,             // the link opened while the program was closing: nobody asked
};
// Accepted, hardware and calibration page read (the parameters may not be).
using Identification = Result<void, IdentifyError>;

// The sensor was read and turned away: trying again cannot change that. A
// sensor that did not answer, or answered badly, is no refusal.
constexpr bool IsRefusal(IdentifyError error) {
  return error == IdentifyError::ForeignFamily || error == IdentifyError::UnsupportedFirmware;
}

Identification IdentifySensor(SensorSession& sensor);

}  // namespace torix
