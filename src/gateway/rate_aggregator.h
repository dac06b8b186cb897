// Thins a sensor's frames to at most so many messages per second without
// hiding what happened between them: each message carries the latest frame
// and the count, minimum, maximum and mean of the frames it stands for.
#pragma once

#include <optional>

#include "gateway/gateway_records.h"

namespace torix::gateway {

class RateAggregator {
 public:
  // 0 (or less): every frame is its own message, without a summary.
  explicit RateAggregator(double maxPerSecond);

  // Takes one frame seen at timeS (any monotonic clock, seconds). A message
  // is due for the first frame and then once at least 1/rate has passed
  // since the last one; it stands for every frame since that last one.
  std::optional<MeasurementMessage> Add(const MeasurementRecord& frame, double timeS);
  // The frames taken since the last message, when there are any (the sensor
  // went away or the gateway stops).
  std::optional<MeasurementMessage> Flush();

 private:
  MeasurementMessage Take();

  double periodS_ = 0.0;
  bool everSent_ = false;
  double lastSentS_ = 0.0;
  MeasurementRecord latest_;
  FrameSummary pending_;
  double sumPx_ = 0.0;
};

}  // namespace torix::gateway
