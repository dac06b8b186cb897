// Storing the AUTO video threshold in the sensor and showing the curve the
// sensor made of it.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct App;

// Command 13 (RAM) or 14 (EEPROM) with the threshold percentage as the
// parameter word; the sensor computes the curve from its current profile.
// statusLine reports the outcome.
LinkResult StoreThresholdRam(App& app, uint16_t percentage);
LinkResult StoreThresholdEeprom(App& app, uint16_t percentage);

// The store button: asks for an uncovered measuring section, stores the
// slider's percentage where the RAM/EEPROM switch says, then reads the
// sensor's curve back and draws it.
void StoreThresholdProcedure(App& app);

}  // namespace torix
