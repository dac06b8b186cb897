// What the health endpoints read: plain counters each part of the gateway
// fills from its own side, so neither the delivery path nor the sensor side
// has to know how they are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torix::gateway {

// One broker connection's delivery as its client counts it.
struct DeliveryCounters {
  bool connected = false;
  uint64_t queueMessages = 0;      // waiting, not yet handed to the library
  uint64_t inFlight = 0;           // handed over, not yet acknowledged
  uint64_t published = 0;          // acknowledged (QoS 0: written out)
  uint64_t droppedMessages = 0;    // since the start, the reported ones included
  uint64_t droppedFrames = 0;
  uint64_t reconnects = 0;         // connections after the first
  uint64_t stalls = 0;             // times the broker stopped acknowledging
};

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
