// The calibration file: a text file of white-space separated words. Eight
// header lines (the first word begins with "[HEADER]", then seven
// "label<TAB>value" lines: hardware key, objective key, serial number, lookup
// size, slope in µm per pixel, object distance and field size in mm), and
// optionally a "[LOOKUP]" line followed by exactly as many unsigned 16-bit
// decimal values as the lookup size says (1024 or 2048).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "protocol/calibration_record.h"
#include "records/calib_state.h"

namespace torix {

struct SensorSession;

inline constexpr const char* kCalibFileDefaultName = "TORIX-CAM.DAT";
inline constexpr const char* kTextNoCalibFile = "No valid calib.-file selected!";

// "CAM_512_CL" or any part of it gives the one known hardware code, anything else 0.
uint32_t HwTypeForKey(std::string_view value);
// Every objective key the value is a part of sets that key's code, so the
// last match in table order wins; no match keeps `previous`.
uint32_t ObjectiveCodeForKey(std::string_view value, uint32_t previous);

struct CalibFileContent {
  CalibrationRecord record;
  std::array<uint8_t, kLookupTableBytes> lookupTable{};
  uint16_t lookupWords = 0;  // 0: no complete lookup section
};

// Reads the header over `previous` (reserved words and, when its key matches
// nothing, the objective code are kept) and the lookup section. False when
// the first word is no header, a header value is missing or does not
// convert, or the lookup size is neither 1024 nor 2048: a record must never
// take a made-up value.
bool ParseCalibFile(std::string_view text, const CalibrationRecord& previous,
                    CalibFileContent* content);

// Asks the calibration observer for a file and loads it into the record and
// lookupTable when it has a valid header. Otherwise record and table are
// untouched: NotChosen, the read's kind, or BadContent.
FileResult ReadCalibFile(SensorSession& sensor, std::string* path);
// ReadCalibFile, then notes which file is loaded (calibFileLoaded,
// calibFilePath) and has it and its record shown; a file not read leaves no
// file loaded.
FileResult LoadCalibFile(SensorSession& sensor);

}  // namespace torix
