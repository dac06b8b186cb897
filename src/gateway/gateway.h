// The gateway's sensors and their publishers, built from a configuration,
// rebuilt when it changes, ended cleanly on request.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gateway/gateway_config.h"
#include "gateway/sensor_publisher.h"

namespace torix::gateway {

// How long the end waits for queued messages to reach the broker.
inline constexpr std::chrono::milliseconds kFinishLimit{5000};

// Until the sensor side exists, every sensor is reported offline with this.
inline constexpr const char* kNoSensorSide = "sensor side not built";

// Hands a sensor's feed to what will drive it.
using SensorSideFactory = std::function<void(SensorFeed&, const SensorConfig&)>;
void PlaceholderSensorSide(SensorFeed& feed, const SensorConfig& sensor);

class Gateway {
 public:
  // `fatal`: a refused login or TLS failure at start-up; called from the
  // event loop, never inside a library callback.
  Gateway(LogSink log, std::function<void(const std::string&)> fatal,
          SensorSideFactory sensorSide = PlaceholderSensorSide);
  ~Gateway();

  // Connects every sensor's publisher; a text when one cannot be set up
  // (password file, TLS files).
  std::optional<std::string> Start(const GatewayConfig& config);
  // SIGHUP: the publishers are rebuilt when the configuration changed;
  // sensors no longer configured are reported offline first.
  std::optional<std::string> Reload(const GatewayConfig& config);
  // Status offline for each sensor, queues delivered for up to kFinishLimit,
  // clean disconnects, then `done`.
  void Stop(const std::string& reason, std::function<void()> done);

  SensorPublisher* Publisher(const std::string& name);

 private:
  void FinishAll(std::vector<std::unique_ptr<SensorPublisher>> publishers,
                 const std::vector<std::string>& offline, const std::string& reason,
                 std::function<void()> done);

  LogSink log_;
  std::function<void(const std::string&)> fatal_;
  SensorSideFactory sensorSide_;
  GatewayConfig config_;
  std::vector<std::unique_ptr<SensorPublisher>> publishers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace torix::gateway
