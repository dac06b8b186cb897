// What of the simulated sensor survives a power cycle, and its file: EEPROM
// set, stored EEPROM threshold curve and the whole XFLASH, behind a magic
// word and a version, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/parameter_set.h"
#include "sim/model/optical_scene.h"
#include "sim/model/xflash_memory.h"

namespace torix::sim {

struct PersistentState {
  ParameterSet eeprom;
  ThresholdCurve eepromCurve{};
  std::array<uint8_t, kXflashBytes> xflash{};
};

// Written beside the target and renamed, so a crash never leaves half a file.
bool WriteStateFile(const std::string& path, const PersistentState& state);
// Nothing when the file is missing, of another size, or not ours.
std::optional<PersistentState> ReadStateFile(const std::string& path);

}  // namespace torix::sim
