#include "params/parameter_limits.h"

#include <algorithm>
#include <cmath>

#include "params/control_limits.h"
#include "params/field_controls.h"
#include "params/parameter_repair.h"

namespace torix {
namespace {

constexpr int64_t kMicrosecondsPerMs = 1000;
// The exposure slider's value goes out as whole tenths of a millisecond.
constexpr int64_t kExposureStepUs = 100;

bool IsOneOf(uint16_t ParameterSet::*field, std::initializer_list<uint16_t ParameterSet::*> fields) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

void Narrow(FieldLimit& limit, int64_t minimum, int64_t maximum) {
  limit.minimum = std::max(limit.minimum, minimum);
  limit.maximum = std::min(limit.maximum, maximum);
}

PixelBounds EvalBoundsOf(const SensorLine& sensor) {
  return EvalWindowBounds(sensor.minPixel, sensor.maxPixel, sensor.pixelCount);
}

int ToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

SensorLine SensorLineOf(const IdentityState& identity) {
  return {identity.hw.pixelCount, identity.minPixel, identity.maxPixel, identity.minExposureMs};
}

FieldLimit FieldLimitOf(uint16_t ParameterSet::*field, const ParameterSet& set,
                        const SensorLine& sensor, const LayoutMap& layout) {
  FieldLimit limit;
  if (const auto repair = RepairRangeOf(field, sensor.pixelCount)) {
    Narrow(limit, repair->minimum, repair->maximum);
  }
  const char* control = ControlOfField(field);
  const auto shown = control != nullptr ? layout.find(control) : layout.end();
  // The threshold slider widens to any threshold the repair lets through,
  // and a drop-down shows any value as an extra item: only the numerics and
  // the other sliders hold a range.
  const bool ranged = shown != layout.end() && std::string_view(control) != kThresholdSlider &&
                      (shown->second.widgetClass == "QDoubleSpinBox" ||
                       shown->second.widgetClass == "LabeledSlider");
  limit.clamps = ranged;
  if (field == &ParameterSet::exposureTime) {
    const double minimumMs = ExposureSliderMinimumMs(sensor.minExposureMs, set.ccdOpMode);
    const auto steps = static_cast<int64_t>(std::ceil(minimumMs * 10.0 - 1e-9));
    Narrow(limit, steps * kExposureStepUs,
           ranged ? std::llround(shown->second.maximum * kMicrosecondsPerMs) : limit.maximum);
    limit.step = kExposureStepUs;
    limit.clamps = true;
    return limit;
  }
  if (ranged) {
    Narrow(limit, std::llround(shown->second.minimum), std::llround(shown->second.maximum));
  }
  if (field == &ParameterSet::teachValue) Narrow(limit, 1, std::max(sensor.pixelCount, 1));
  if (IsOneOf(field, {&ParameterSet::evalBegin, &ParameterSet::evalEnd})) {
    const PixelBounds bounds = EvalBoundsOf(sensor);
    Narrow(limit, bounds.minPixel, bounds.maxPixel);
  }
  return limit;
}

bool WithinLimit(int64_t value, const FieldLimit& limit) {
  return value >= limit.minimum && value <= limit.maximum && value % limit.step == 0;
}

uint16_t WindowValueFor(uint16_t ParameterSet::*field, int64_t value, const FieldLimit& limit,
                        const SensorLine& sensor) {
  // Where a control's callback has a rule of its own for a value entered,
  // that rule says what the window sends.
  if (field == &ParameterSet::teachValue) {
    return static_cast<uint16_t>(LimitTeachValue(ToInt(value), sensor.pixelCount));
  }
  if (field == &ParameterSet::evalBegin) {
    return static_cast<uint16_t>(ClampEvalBegin(ToInt(value), EvalBoundsOf(sensor)));
  }
  if (field == &ParameterSet::evalEnd) {
    return static_cast<uint16_t>(ClampEvalEnd(ToInt(value), EvalBoundsOf(sensor)));
  }
  if (limit.clamps) {
    // Numerics and sliders stop at their ends; the exposure goes out in
    // whole tenths of a millisecond.
    const int64_t nearest =
        value >= 0 ? (value + limit.step / 2) / limit.step * limit.step : limit.minimum;
    return static_cast<uint16_t>(std::clamp(nearest, limit.minimum, limit.maximum));
  }
  // Drop-downs take what the repair makes of the 16 bits, as a shown set does.
  ParameterSet repaired;
  repaired.*field = static_cast<uint16_t>(value & 0xFFFF);
  RepairParameterSet(repaired, sensor.pixelCount);
  return repaired.*field;
}

std::string DescribeLimit(const FieldLimit& limit) {
  std::string text = std::to_string(limit.minimum) + ".." + std::to_string(limit.maximum);
  if (limit.step > 1) text += " in steps of " + std::to_string(limit.step);
  return text;
}

}  // namespace torix
