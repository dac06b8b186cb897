// The values of a parameter file the window could not have sent: outside
// what the field's control holds, or beyond the sensor's pixel line. A
// value the sensor holds now is never one of them: what it reported, it
// can take back.
#pragma once

#include <vector>

#include "params/parameter_file_check.h"
#include "params/parameter_limits.h"

namespace torix {

struct OutOfLimitValue {
  ParaFileValue item;
  FieldLimit limit;
  uint16_t windowValue = 0;  // what the window would have sent instead
};

// The file's values that differ from `held` (the sensor's set now) and lie
// outside their field's limit, in file order. `fileSet` is what reading the
// file over `held` gave: its CCD mode sets the exposure's minimum.
std::vector<OutOfLimitValue> FindOutOfLimitValues(const IniText& ini, const ParameterSet& held,
                                                  const ParameterSet& fileSet,
                                                  const SensorLine& sensor, const LayoutMap& layout);

}  // namespace torix
