/*
 * Holds the fixed table of objectives and builds the text of the hardware description box with it.
 * ShowHwDescription has four lines formatted and passes each to SetHwDescriptionLine. That stores
 * the line in the sensor's identity before telling the calibration observer.
 */
#include "calib/hw_defines.h"

#include <cstdio>

#include "session/sensor_session.h"

namespace torix {
namespace {

// Row order matters when a file key is only part of an entry: ZOR_18 matches both the 50 mm and
// the 75 mm row, and the later one gives 571854.
constexpr ObjectiveEntry kObjectives[] = {
    {"ZOR_12_6", 571803, "ZO-R-1.2/6mm"},    {"ZOR_14_12", 571851, "ZO-R-1.4/12.5mm"},
    {"ZOR_14_16", 571852, "ZO-R-1.4/16mm"},  {"ZOR_14_25", 571388, "ZO-R-1.4/25mm"},
    {"ZOR_14_35", 571536, "ZO-R-1.4/35mm"},  {"ZOR_18_50", 571853, "ZO-R-1.8/50mm"},
    {"ZOR_18_75", 571854, "ZO-R-1.8/75mm"},  {"UNKNOWN", 0, "UNKNOWN"},
};

std::string LabelAndNumber(const char* label, double value, const char* unit) {
  // %f prints six decimals, so 12.5 becomes 12.500000; a number too long for the buffer is cut to
  // 63 characters.
  char number[64];
  std::snprintf(number, sizeof number, "%f", value);
  return std::string(label) + number + unit;
}

}  // namespace

std::span<const ObjectiveEntry> ObjectiveTable() { return kObjectives; }

const char* ObjectiveName(uint32_t code) {
  for (const auto& o : kObjectives) {
    if (o.code == code) return o.name;
  }
  return "UNKNOWN";
}

std::array<std::string, 4> HwDescriptionLines(uint32_t objectiveCode, double slopeUmPerPixel,
                                              double fieldSizeMm, double objectDistanceMm) {
  // The labels' trailing blanks line the values up in one column.
  return {LabelAndNumber(" image field-size: ", fieldSizeMm, " [mm]"),
          LabelAndNumber(" object distance:  ", objectDistanceMm, " [mm]"),
          std::string(" objective-type:   ") + ObjectiveName(objectiveCode),
          LabelAndNumber(" resolution +/-:   ", slopeUmPerPixel, " [\u00b5m]")};
}

void SetHwDescriptionLine(SensorSession& sensor, int line, const std::string& text) {
  if (line < 0 || line >= kHwDescriptionLines) return;
  sensor.identity.hwDescriptionText[static_cast<size_t>(line)] = text;
  sensor.observers.calib->HwDescriptionLineChanged(line, text);
}

void ShowHwDescription(SensorSession& sensor, int32_t /*hwType*/, int32_t objectiveCode,
                       double slopeUmPerPixel, double fieldSizeMm, double objectDistanceMm) {
  const auto lines = HwDescriptionLines(static_cast<uint32_t>(objectiveCode), slopeUmPerPixel,
                                        fieldSizeMm, objectDistanceMm);
  for (int i = 0; i < 4; ++i) SetHwDescriptionLine(sensor, i + 1, lines[static_cast<size_t>(i)]);
}

}  // namespace torix
