// What the window lets each field of the parameter set hold, for checking a
// set that reaches the sensor some other way (a parameter file sent from
// torix-cli): the repair every shown set goes through and, where a numeric
// or slider shows the field, that control's range in the layout and the
// clamp it applies to a value entered.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "link/hardware_info.h"
#include "platform/layout_values.h"
#include "protocol/parameter_set.h"

namespace torix {

// The sensor's side of the limits.
struct SensorLine {
  int pixelCount = 0;
  int minPixel = 0;
  int maxPixel = 0;
  double minExposureMs = 0.0;
};
SensorLine SensorLineOf(const IdentityState& identity);

// The values a field can take, in its own unit (µs for the exposure);
// `step` > 1 when only multiples of it can be sent.
struct FieldLimit {
  int64_t minimum = 0;
  int64_t maximum = 0xFFFF;
  int64_t step = 1;
  bool clamps = false;  // a numeric or slider: an outside value stops at its end
};

using LayoutMap = std::map<std::string, LayoutValues>;

// The limit of a 16-bit field; `set` gives the CCD operation mode the
// exposure's minimum depends on.
FieldLimit FieldLimitOf(uint16_t ParameterSet::*field, const ParameterSet& set,
                        const SensorLine& sensor, const LayoutMap& layout);
bool WithinLimit(int64_t value, const FieldLimit& limit);
// What the window would send for `value` (as a file holds it, before the cut
// to 16 bits): the clamp of the field's control, else the repair.
uint16_t WindowValueFor(uint16_t ParameterSet::*field, int64_t value, const FieldLimit& limit,
                        const SensorLine& sensor);
// "1..1024", "1400..10000 in steps of 100".
std::string DescribeLimit(const FieldLimit& limit);

}  // namespace torix
