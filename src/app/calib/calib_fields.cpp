/*
 * Carries a calibration record to the edit fields and back. Showing divides micrometres by 1000
 * for the millimetre fields, and reading multiplies and truncates. The slope shown comes from the
 * caller, while reading stores whatever the slope field holds in the record.
 */
#include "app/calib/calib_fields.h"

#include <string>

#include "platform/platform.h"
#include "session/sensor_session.h"
#include "app/params/unlisted_value_controls.h"
#include "params/fixed_point.h"

namespace torix {
namespace {

constexpr const char* kSerialNo = "calibSerialNo";
constexpr const char* kHwType = "calibHwType";
constexpr const char* kObjective = "calibObjective";
constexpr const char* kLookupSize = "calibLookupSize";
constexpr const char* kSlope = "calibSlope";
constexpr const char* kObjectDistance = "calibObjectDistance";
constexpr const char* kFieldSize = "calibFieldSize";

}  // namespace

void ShowCalibRecordFields(SensorSession& sensor, Platform& ui, const CalibrationRecord& r, double slopeShown) {
  ui.SetCtrlInt(kSerialNo, r.serialNo);
  // A code the drop-down has no item for is shown as it is, so the next
  // header write gives it back rather than the item shown before.
  const auto showCode = [&](const char* list, uint32_t code) {
    // The item's value is the code as int but its label is the unsigned number: 0xFFFFFFFF gets
    // the value -1 and the label 4294967295.
    ShowListValue(ui, sensor.calib.unlisted, list, static_cast<int>(code), ExtraItemPlace::Last,
                  std::to_string(code));
  };
  showCode(kHwType, r.hwType);
  showCode(kObjective, r.objectiveCode);
  ui.SetCtrlInt(kLookupSize, r.xfSize);
  ui.SetCtrlDouble(kSlope, slopeShown);
  ui.SetCtrlDouble(kObjectDistance, r.objectDistanceUm / 1000.0);
  ui.SetCtrlDouble(kFieldSize, r.fieldSizeUm / 1000.0);
}

CalibFieldValues ReadCalibRecordFields(Platform& ui, const CalibrationRecord& base) {
  CalibFieldValues v;
  // Copied first, because the assignments below replace only members that have a field.
  v.record = base;
  v.record.serialNo = static_cast<uint16_t>(ui.GetCtrlInt(kSerialNo));
  // Undoes the cast to int made for the list, so -1 becomes 0xFFFFFFFF again.
  v.record.hwType = static_cast<uint32_t>(ui.GetCtrlInt(kHwType));
  v.record.objectiveCode = static_cast<uint32_t>(ui.GetCtrlInt(kObjective));
  v.record.xfSize = static_cast<uint16_t>(ui.GetCtrlInt(kLookupSize));
  v.slope = ui.GetCtrlDouble(kSlope);
  v.objectDistanceMm = ui.GetCtrlDouble(kObjectDistance);
  v.fieldSizeMm = ui.GetCtrlDouble(kFieldSize);
  v.record.umSlope = TruncateToU32(v.slope * kSlopeScale);
  // A typed 12.3456 mm gives 12345 here, while objectDistanceMm keeps 12.3456.
  v.record.objectDistanceUm = TruncateToU32(v.objectDistanceMm * 1000.0);
  v.record.fieldSizeUm = TruncateToU32(v.fieldSizeMm * 1000.0);
  return v;
}

}  // namespace torix
