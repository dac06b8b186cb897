// What the health endpoints read: plain counters each part of the gateway
// fills from its own side (the delivery path its DeliveryCounters), so
// neither has to know how they are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gateway/delivery_counters.h"

namespace torix::gateway {

// One sensor as the health endpoints show it.
struct SensorHealth {
  std::string name;
  bool online = false;
  std::string offlineReason;  // why not online; empty before the first attempt ended
  uint64_t frames = 0;        // frames taken from the sensor since the start
  std::optional<int64_t> lastFrameMs;  // UTC milliseconds of the latest frame
  bool workerAlive = true;    // its thread makes progress within its time-outs
  DeliveryCounters delivery;
};

struct GatewayHealth {
  int64_t nowMs = 0;
  bool statusConnected = false;  // the gateway's own connection (its status topic)
  std::vector<SensorHealth> sensors;
};

// What a sensor's publishing side reports; filled on the event loop's thread.
class HealthSource {
 public:
  virtual ~HealthSource() = default;
  virtual SensorHealth Health() const = 0;
};

}  // namespace torix::gateway
