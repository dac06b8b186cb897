// Out-of-range values in a received or loaded parameter set are repaired,
// never rejected: the sensor (or an old file) may hold anything.
#pragma once

#include <cstdint>

#include "protocol/parameter_set.h"

namespace torix {

// Repairs the fields in place; pixelCount is the sensor's line length.
void RepairParameterSet(ParameterSet& set, int pixelCount);

}  // namespace torix
