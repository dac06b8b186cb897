// The service operations on the sensor's XFLASH: writing the calibration
// header and the lookup table, and reading the calibration page back.
#pragma once

#include <cstdint>

#include "link/link_result.h"
#include "protocol/calibration_record.h"

namespace torix {

struct SensorSession;

inline constexpr const char* kTextNoCalibFileForLookup = "No valid calibration file selected!";
inline constexpr const char* kTextNoCompleteLookup =
    "Calibration file holds no complete lookup table!";

// The calibration header as the user has typed it: the record (its reserved
// words from the record held) and the slope in µm per pixel.
struct XflashHeader {
  CalibrationRecord record;
  double slope = 0.0;
};

// Header part (page 1 from `header`, none when null) and/or lookup part
// (pages 2..5, or 2..9 for a 2048-word table), each page erased before it is
// written, with a 0.1 s pause after every erase and write. Stops at the first
// failed step and leaves that step's text as the status. Done: every step
// done succeeded; Refused: the lookup part was refused before anything of it
// was sent; otherwise the failed step's kind.
LinkResult WriteXflash(SensorSession& sensor, const XflashHeader* header, bool lookup);

// Reads the calibration page into the record and tells the face; the slope
// read becomes the one in use. Nothing changes on failure.
LinkResult ReadXflash(SensorSession& sensor);

}  // namespace torix
