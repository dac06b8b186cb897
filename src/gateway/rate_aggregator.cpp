/*
 * Add folds each frame into a running summary; once a message is due, Take closes that summary and
 * starts an empty one. Flush does the same early for whatever is left.
 */
#include "gateway/rate_aggregator.h"

#include <algorithm>

namespace torix::gateway {

RateAggregator::RateAggregator(double maxPerSecond)
    : periodS_(maxPerSecond > 0.0 ? 1.0 / maxPerSecond : 0.0) {}

std::optional<MeasurementMessage> RateAggregator::Add(const MeasurementRecord& frame,
                                                      double timeS) {
  if (periodS_ == 0.0) return MeasurementMessage{frame, std::nullopt};
  if (pending_.count == 0) {
    pending_.minPx = pending_.maxPx = frame.valuePx;
  } else {
    pending_.minPx = std::min(pending_.minPx, frame.valuePx);
    pending_.maxPx = std::max(pending_.maxPx, frame.valuePx);
  }
  ++pending_.count;
  sumPx_ += frame.valuePx;
  latest_ = frame;
  // A frame that arrives right on the period counts as on time, not as a
  // rounding error early.
  constexpr double kSlackS = 1e-9;
  // At 10 per second, frames at 0.00, 0.04 and 0.10 s give a message at once, none, then one with
  // count 2.
  if (everSent_ && timeS - lastSentS_ < periodS_ - kSlackS) return std::nullopt;
  everSent_ = true;
  lastSentS_ = timeS;
  return Take();
}

std::optional<MeasurementMessage> RateAggregator::Flush() {
  if (pending_.count == 0) return std::nullopt;
  return Take();
}

MeasurementMessage RateAggregator::Take() {
  FrameSummary summary = pending_;
  // Both callers ensure a count of at least 1, so this never divides by zero.
  summary.meanPx = sumPx_ / static_cast<double>(summary.count);
  pending_ = {};
  sumPx_ = 0.0;
  return {latest_, summary};
}

}  // namespace torix::gateway
