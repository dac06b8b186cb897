// The objectives and hardware types a calibration can name, and the optical
// description shown in the hardware description box.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace torix {

struct SensorSession;

struct ObjectiveEntry {
  const char* fileKey;  // key in the calibration file
  uint32_t code;        // objectiveCode of the calibration record
  const char* name;     // shown in the description box
};

// In the order the calibration file keys are matched.
std::span<const ObjectiveEntry> ObjectiveTable();
// Exact code match; any other code is "UNKNOWN".
const char* ObjectiveName(uint32_t code);

// The only hardware type with a code; every other hardware key gives 0.
constexpr uint32_t kHwTypeCam512Cl = 571745;
inline constexpr const char* kHwKeyCam512Cl = "CAM_512_CL";

constexpr int kHwDescriptionLines = 5;

// Lines 1..4 of the description box for these values.
std::array<std::string, 4> HwDescriptionLines(uint32_t objectiveCode, double slopeUmPerPixel,
                                              double fieldSizeMm, double objectDistanceMm);
// Replaces one line of the identity's description and tells the calibration
// observer; lines outside 0..4 are ignored.
void SetHwDescriptionLine(SensorSession& sensor, int line, const std::string& text);
// Writes lines 1..4. The hardware type is carried but does not change the text.
void ShowHwDescription(SensorSession& sensor, int32_t hwType, int32_t objectiveCode,
                       double slopeUmPerPixel, double fieldSizeMm, double objectDistanceMm);

}  // namespace torix
