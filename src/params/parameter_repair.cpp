#include "params/parameter_repair.h"

namespace torix {
namespace {

// Stands for the sensor's pixel count in a bound or a replacement.
constexpr int kPixelLine = -1;

// A value above `maximum` becomes `aboveBecomes`, one below `minimum`
// becomes `belowBecomes`. The one table serves the repair and the ranges
// other parts check a value against, so the two never drift apart.
struct RepairRule {
  uint16_t ParameterSet::*field;
  int maximum;
  int aboveBecomes;
  int minimum = 0;
  int belowBecomes = 0;
};
constexpr RepairRule kRules[] = {
    {&ParameterSet::power, 1000, 1000},
    {&ParameterSet::analogMode, 7, 0},
    {&ParameterSet::polarity, 1, 1},
    {&ParameterSet::evalMode, 4, 4},
    {&ParameterSet::upperTolerance, kPixelLine, kPixelLine, 1, 1},
    {&ParameterSet::lowerTolerance, 0xFFFF, 0xFFFF, 1, 1},
    {&ParameterSet::videoThdMode, 1, 0},
    {&ParameterSet::evalBegin, kPixelLine, 1},
    {&ParameterSet::evalEnd, kPixelLine, kPixelLine, 1, 256},
    {&ParameterSet::extTriggerMode, 5, 0},
    {&ParameterSet::hardwareMode, 3, 3},
    {&ParameterSet::average, 256, 256},
    {&ParameterSet::powerMode, 2, 0},
    {&ParameterSet::backgroundMode, 1, 0},
    {&ParameterSet::ledSource, 3, 3},
    {&ParameterSet::rs232Mode, 4, 0},
    {&ParameterSet::rs232Baudrate, 4, 4},
    {&ParameterSet::filterType, 64, 2},
    {&ParameterSet::videoThdFix, 950, 950, 10, 10},
    {&ParameterSet::videoThdAuto, 950, 950, 10, 10},
    {&ParameterSet::intTriggerMode, 2, 0},
    {&ParameterSet::triggerPixel, kPixelLine, kPixelLine},
    {&ParameterSet::outputMode, 1, 0},
    {&ParameterSet::exposureTime, 10000, 10000},
    {&ParameterSet::toleranceMode, 60, 0},
};

int Resolve(int bound, int pixelCount) { return bound == kPixelLine ? pixelCount : bound; }

}  // namespace

void RepairParameterSet(ParameterSet& s, int pixelCount) {
  for (const RepairRule& rule : kRules) {
    uint16_t& field = s.*rule.field;
    if (field > Resolve(rule.maximum, pixelCount)) {
      field = static_cast<uint16_t>(Resolve(rule.aboveBecomes, pixelCount));
    }
    if (field < rule.minimum) field = static_cast<uint16_t>(rule.belowBecomes);
  }
}

std::optional<RepairRange> RepairRangeOf(uint16_t ParameterSet::*field, int pixelCount) {
  for (const RepairRule& rule : kRules) {
    if (rule.field == field) return RepairRange{rule.minimum, Resolve(rule.maximum, pixelCount)};
  }
  return std::nullopt;
}

}  // namespace torix
