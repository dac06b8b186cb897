// The gateway's own retained status, <prefix>/_gateway/status: online with
// the program's version and its sensors, offline when it stops, and the same
// offline as the last will of a connection of its own, so a supervisor sees
// a gateway that died even when it served no sensor.
#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gateway/gateway_config.h"
#include "gateway/mqtt_client.h"

namespace torix::gateway {

struct GatewayStatusRecord {
  bool online = false;
  std::string reason;  // offline only
  std::string version;
  std::vector<std::string> sensors;
  int64_t timeMs = 0;
};

QByteArray GatewayStatusPayload(const GatewayStatusRecord& status);
std::string GatewayStatusTopic(const std::string& prefix);

class GatewayStatusPublisher {
 public:
  GatewayStatusPublisher(const BrokerConfig& broker, std::optional<std::string> password,
                         LogSink log, std::function<void(const std::string&)> fatal);

  std::optional<std::string> Start(const std::vector<std::string>& sensors);
  // After a reload: the sensors served now.
  void SetSensors(const std::vector<std::string>& sensors);
  // Offline with the reason, then a clean disconnect (see MqttClient::Finish).
  void Finish(const std::string& reason, std::chrono::milliseconds limit,
              std::function<void(size_t)> done);
  bool Connected() const { return client_.Connected(); }

 private:
  BrokerConfig broker_;
  MqttClient client_;
};

}  // namespace torix::gateway
