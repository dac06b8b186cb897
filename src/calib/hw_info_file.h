// The hardware info file: an INI file that documents the connected sensor
// (program and firmware versions, the sensor's 512-byte hardware information
// block, the parameter set and the calibration record). Written only.
#pragma once

#include <array>
#include <string>

#include "platform/ini_file.h"
#include "protocol/calibration_record.h"
#include "protocol/parameter_set.h"
#include "records/calib_state.h"

namespace torix {

struct SensorSession;

inline constexpr const char* kHwInfoFileDefaultName = "HardwareInfoFile.ini";

// 256 little-endian words as four upper-case hexadecimal digits each, in
// block order, without separators: 1024 digits.
std::string HwInfoDataHex(const std::array<uint8_t, kHwInfoBlockBytes>& block);

// The file's sections in order: GENERAL INFO, HARDWARE INFO, PARA, CALIBDATA.
IniText ComposeHwInfoIni(const std::string& firmwareInfo,
                         const std::array<uint8_t, kHwInfoBlockBytes>& block,
                         const ParameterSet& set, const CalibrationRecord& record);

// Fetches the block from the sensor, asks the calibration observer for the
// file and writes it; the status reports the outcome. True only when the
// file was written.
bool GenerateHwInfoFile(SensorSession& sensor);

}  // namespace torix
