// Out-of-range values in a received or loaded parameter set are repaired,
// never rejected: the sensor (or an old file) may hold anything.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/parameter_set.h"

namespace torix {

// Repairs the fields in place; pixelCount is the sensor's line length.
void RepairParameterSet(ParameterSet& set, int pixelCount);

// The values of a 16-bit field that pass the repair unchanged; nothing for a
// field the repair leaves alone.
struct RepairRange {
  int minimum = 0;
  int maximum = 0;
};
std::optional<RepairRange> RepairRangeOf(uint16_t ParameterSet::*field, int pixelCount);

}  // namespace torix
