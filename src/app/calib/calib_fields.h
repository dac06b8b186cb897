// The calibration record as the fields of TabCalibData show it.
#pragma once

#include "protocol/calibration_record.h"

namespace torix {

struct App;
struct SensorSession;
class Platform;

// The record's fields, with `slopeShown` (µm per pixel) in the slope field:
// the callers differ on whether that is the record's slope or the one in use.
void ShowCalibRecordFields(SensorSession& sensor, Platform& ui, const CalibrationRecord& record, double slopeShown);

// What the fields hold now, converted to the record's fixed-point form
// (micrometres truncated to whole ones); the reserved words come from `base`.
struct CalibFieldValues {
  CalibrationRecord record;
  double slope = 0.0;  // µm per pixel, as typed
  double objectDistanceMm = 0.0;
  double fieldSizeMm = 0.0;
};
CalibFieldValues ReadCalibRecordFields(Platform& ui, const CalibrationRecord& base);

// Every TabCalibData control the service mode enables.
inline constexpr const char* kCalibDataControls[] = {
    "PICBTNcalibfile", "calibFileText",  "calibSerialNo",       "calibHwType",   "calibObjective",
    "calibLookupSize", "calibSlope",     "calibObjectDistance", "calibFieldSize"};

}  // namespace torix
