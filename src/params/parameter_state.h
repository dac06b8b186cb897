// The program's copy of the sensor's parameter set and what is derived from it.
// (Filled in by the parameter module.)
#pragma once

#include <cstdint>

namespace torix {

struct ParameterState {};

}  // namespace torix
