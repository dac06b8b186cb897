// The service operations on the sensor's XFLASH: writing the calibration
// header and the lookup table, and reading the calibration page back.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct App;

inline constexpr const char* kTextNoCalibFileForLookup = "No valid calibration file selected!";
inline constexpr const char* kTextNoCompleteLookup =
    "Calibration file holds no complete lookup table!";

// Header part (page 1 from the TabCalibData fields) and/or lookup part (pages
// 2..5, or 2..9 for a 2048-word table), each page erased before it is
// written, with a 0.1 s pause after every erase and write. Stops at the first
// failed step and leaves that step's text in statusLine. Done: every step
// done succeeded; Refused: the lookup part was refused before anything of it
// was sent; otherwise the failed step's kind.
LinkResult WriteXflash(App& app, bool header, bool lookup);

// Reads the calibration page into the record and shows it on TabCalibData;
// the slope read becomes the one in use. Nothing changes on failure.
LinkResult ReadXflash(App& app);

}  // namespace torix
