// The video loop's binary view of the profile.
#pragma once

#include <cstdint>

#include "records/parameter_state.h"

namespace torix {

// Binary view: a sample above its threshold entry becomes fullScale - 1,
// any other 0.
void BinariseSamples(VideoTable& samples, const SampleTable& threshold, uint16_t fullScale);

}  // namespace torix
