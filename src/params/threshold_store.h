// Storing the AUTO video threshold in the sensor and showing the curve the
// sensor made of it.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

// Command 13 (RAM) or 14 (EEPROM) with the threshold percentage as the
// parameter word; the sensor computes the curve from its current profile.
// The status reports the outcome.
LinkResult StoreThresholdRam(SensorSession& sensor, uint16_t percentage);
LinkResult StoreThresholdEeprom(SensorSession& sensor, uint16_t percentage);

// The store once the user has confirmed an uncovered measuring section:
// stores `percentage` in the sensor's RAM (target kTargetRam) or EEPROM (any
// other target), then reads the sensor's curve back and has it shown.
void StoreThresholdProcedure(SensorSession& sensor, uint16_t percentage, int32_t target);

}  // namespace torix
