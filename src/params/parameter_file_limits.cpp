/*
 * Picks out the values of a parameter file that its fields' limits forbid and pairs each with what
 * the window would send. Values equal to the held set are passed over.
 */
#include "params/parameter_file_limits.h"

#include "params/parameter_file.h"

namespace torix {

std::vector<OutOfLimitValue> FindOutOfLimitValues(const IniText& ini, const ParameterSet& held,
                                                  const ParameterSet& fileSet,
                                                  const SensorLine& sensor, const LayoutMap& layout) {
  std::vector<OutOfLimitValue> found;
  for (const ParaFileValue& item : ParaFileValues(ini)) {
    uint16_t ParameterSet::*field = ParaFieldOfKey(item.fieldKey);
    // The slope is a calibration result with no range of its own to keep.
    if (field == nullptr || item.number == held.*field) continue;
    // The number is not yet cut to 16 bits: 65537 would become 1, but here it differs from a held
    // 1 and exceeds the maximum.
    const FieldLimit limit = FieldLimitOf(field, fileSet, sensor, layout);
    if (WithinLimit(item.number, limit)) continue;
    found.push_back({item, limit, WindowValueFor(field, item.number, limit, sensor)});
  }
  return found;
}

}  // namespace torix
