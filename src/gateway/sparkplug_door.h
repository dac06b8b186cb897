// A sensor as a Sparkplug B edge node: its own broker connection whose last
// will is the node's death certificate, a birth certificate first on every
// connection and on a host's rebirth command, then data messages numbered
// 1 … 255, 0, … Records taken while the broker was away follow the birth,
// marked historical, in the order they were taken.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gateway/mqtt_client.h"
#include "gateway/payload_door.h"
#include "gateway/sparkplug_bdseq.h"
#include "gateway/sparkplug_metrics.h"

namespace torix::gateway {

// spBv1.0/<group>/<kind>/<node>
std::string SparkplugTopic(const std::string& group, const char* kind, const std::string& node);

class SparkplugDoor final : public PayloadDoor {
 public:
  SparkplugDoor(const BrokerConfig& broker, const SensorConfig& sensor,
                std::optional<std::string> password, const std::string& stateDir, LogSink log,
                std::function<void(const std::string&)> fatal);

  std::optional<std::string> Start() override { return client_.Start(); }
  void SensorOnline(const IdentityRecord& identity) override;
  void SensorOffline(const std::string& reason, SensorState state) override;
  void Measurement(const MeasurementMessage& message) override;
  void Statistics(const StatisticsRecord& statistics) override;
  void Guard(const GuardRecord& guard) override;
  bool Congested() const override;
  void Finish(const std::string& reason, std::chrono::milliseconds limit,
              std::function<void(size_t)> done) override;

 private:
  using Record = std::variant<std::monostate, MeasurementMessage, StatisticsRecord>;
  static ClientSettings Settings(const BrokerConfig& broker, const SensorConfig& sensor,
                                 std::optional<std::string> password);
  QByteArray Death() const;
  void Born();
  void Birth();
  // Data now when the node is born on a live connection, else kept.
  void Data(Record record, std::vector<SparkplugMetric> metrics);
  void Send(const char* kind, const QByteArray& payload, Record record);

  BrokerConfig broker_;
  SensorConfig sensor_;
  LogSink log_;
  BdSeqStore bdSeqStore_;
  SparkplugNodeState state_;
  uint64_t seq_ = 0;
  bool born_ = false;  // a birth went out on the connection there is
  // Records taken while no connection was there, for after the birth.
  std::deque<Record> held_;
  size_t heldDropped_ = 0;
  // What the client's queue holds, newest last (a birth as monostate): what
  // a lost connection left unsent is taken back from here.
  std::deque<Record> queued_;
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
  MqttClient client_;
};

}  // namespace torix::gateway
