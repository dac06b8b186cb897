// One way the gateway hands a sensor's records to the plant: JSON topics,
// Sparkplug B, the Modbus register map, and whatever comes next. Every door
// of a sensor is fed the same records, in the same order, on the event
// loop's thread, by the sensor's publisher.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "gateway/fleet_records.h"
#include "gateway/gateway_records.h"
#include "gateway/sensor_feed.h"

namespace torix::gateway {

enum class SensorState { Offline, Online, Refused };

class PayloadDoor {
 public:
  virtual ~PayloadDoor() = default;
  // Opens the door (a broker connection, say); a text when it cannot be set up.
  virtual std::optional<std::string> Start() { return std::nullopt; }
  // The side that carries out what the door's clients ask of the sensor.
  virtual void TakeCommandsTo(SensorSide* side) { (void)side; }

  virtual void SensorOnline(const IdentityRecord& identity) = 0;
  virtual void SensorOffline(const std::string& reason, SensorState state) = 0;
  // Each measurement message as the JSON side publishes it: every frame, or
  // one per interval of the configured rate.
  virtual void Measurement(const MeasurementMessage& message) = 0;
  virtual void Statistics(const StatisticsRecord& statistics) { (void)statistics; }
  virtual void Video(const VideoRecord& video) { (void)video; }
  // The sensor's set compared with its reference set, after each check.
  virtual void Guard(const GuardRecord& guard) { (void)guard; }
  // More now would only wait and age (see SensorFeed::Congested).
  virtual bool Congested() const { return false; }
  // Delivers what it still holds for at most `limit`, then closes; `done`
  // gets the count not delivered. May call `done` at once.
  virtual void Finish(const std::string& reason, std::chrono::milliseconds limit,
                      std::function<void(size_t)> done) {
    (void)reason;
    (void)limit;
    done(0);
  }
};

}  // namespace torix::gateway
