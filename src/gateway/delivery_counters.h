// How one sensor's delivery to the broker stands, as plain numbers for
// whoever reports health; read on the event loop's thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torix::gateway {

struct DeliveryCounters {
  bool connected = false;
  bool stalled = false;  // connected, but nothing acknowledged for STALL TIMEOUT
  size_t queuedInMemory = 0;
  size_t queuedOnDisk = 0;  // the backlog, waiting or in flight
  uint64_t bytesOnDisk = 0;
  size_t inFlight = 0;  // handed to the library, not yet acknowledged
  uint64_t acknowledged = 0;
  uint64_t droppedMessages = 0;  // since the start, by a full queue
  uint64_t droppedFrames = 0;
  uint64_t reconnects = 0;  // connections after the first
  uint64_t stalls = 0;
};

}  // namespace torix::gateway
