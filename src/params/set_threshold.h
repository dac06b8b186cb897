// The threshold a parameter set puts beside the video profile, for a face
// that shows no threshold controls: the set's own mode decides, as the
// window's mode list does once the set is shown.
#pragma once

#include <cstdint>

#include "records/parameter_state.h"

namespace torix {

// FIXED (mode 0): the fixed line, refreshed from the set's fixed level over
// `fullScale` as showing a set does; AUTO: the curve the sensor stores.
inline const SampleTable& ThresholdOfSet(ParameterState& params, uint16_t fullScale) {
  if (params.set.videoThdMode != 0) return params.storedThdCurve;
  FillThresholdLevel(params.fixedThdLine, fullScale, params.set.videoThdFix);
  return params.fixedThdLine;
}

}  // namespace torix
