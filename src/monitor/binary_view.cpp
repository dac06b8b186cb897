/*
 * Works in place, index by index; a sample equal to its threshold entry becomes 0.
 */
#include "monitor/binary_view.h"

namespace torix {

void BinariseSamples(VideoTable& samples, const SampleTable& threshold, uint16_t fullScale) {
  const auto high = static_cast<uint16_t>(fullScale - 1);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = samples[i] > threshold[i] ? high : 0;
  }
}

}  // namespace torix
