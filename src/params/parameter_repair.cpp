/*
 * Forces listed fields of a set into range in place, against fixed limits or the sensor's pixel
 * count; fields not listed pass unchanged.
 */
#include "params/parameter_repair.h"

namespace torix {
namespace {

// "Above limit -> replacement" is the common form of a repair.
void Above(uint16_t& field, int limit, int replacement) {
  // The replacement is either the limit itself, which clamps, or a separate fallback value.
  if (field > limit) field = static_cast<uint16_t>(replacement);
}

void Zero(uint16_t& field, uint16_t replacement) {
  if (field == 0) field = replacement;
}

}  // namespace

void RepairParameterSet(ParameterSet& s, int pixelCount) {
  Above(s.power, 1000, 1000);
  Above(s.analogMode, 7, 0);
  Above(s.polarity, 1, 1);
  Above(s.evalMode, 3, 4);
  // Zero runs after Above, so a pixelCount of 0 still ends in a tolerance of 1.
  Above(s.upperTolerance, pixelCount, pixelCount);
  Zero(s.upperTolerance, 1);
  Zero(s.lowerTolerance, 1);
  Above(s.videoThdMode, 1, 0);
  // With 256 pixels, a window of 300 to 400 becomes 1 to 256.
  Above(s.evalBegin, pixelCount, 1);
  Above(s.evalEnd, pixelCount, pixelCount);
  Zero(s.evalEnd, 256);
  Above(s.extTriggerMode, 5, 0);
  Above(s.hardwareMode, 3, 3);
  Above(s.average, 256, 256);
  Above(s.powerMode, 2, 0);
  Above(s.backgroundMode, 1, 0);
  Above(s.ledSource, 3, 3);
  Above(s.rs232Mode, 4, 0);
  Above(s.rs232Baudrate, 4, 4);
  Above(s.filterType, 64, 2);
  // Both thresholds end between 10 and 950.
  for (uint16_t* threshold : {&s.videoThdFix, &s.videoThdAuto}) {
    Above(*threshold, 950, 950);
    if (*threshold < 10) *threshold = 10;
  }
  Above(s.intTriggerMode, 2, 0);
  Above(s.triggerPixel, pixelCount, pixelCount);
  Above(s.outputMode, 1, 0);
  Above(s.exposureTime, 10000, 10000);
  Above(s.toleranceMode, 60, 0);
}

}  // namespace torix
