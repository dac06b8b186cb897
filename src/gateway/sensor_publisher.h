// Publishes one sensor's feed under <prefix>/<name>/: the measurement at
// the configured rate, statistics on their interval, status and identity
// retained, video when taken. Owns the sensor's MQTT connection, whose last
// will says the gateway went away.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gateway/health_counters.h"
#include "gateway/mqtt_client.h"
#include "gateway/payload_door.h"
#include "gateway/rate_aggregator.h"
#include "gateway/sensor_feed.h"
#include "gateway/state_folder.h"
#include "records/running_stats.h"

namespace torix::gateway {

inline constexpr const char* kWillReason = "gateway connection lost";
inline constexpr const char* kStoppedReason = "gateway stopped";
// Any message here (not a retained one: that would be a stale request) asks
// for one video profile, published on `video`.
inline constexpr const char* kVideoRequestKind = "video/request";

// What the gateway keeps for a sensor beyond one publisher's life.
struct Delivery {
  std::string run;                 // names this gateway process in every measurement
  SequenceCounter* seq = nullptr;  // none: the sensor side's own numbers
  std::string queueDir;            // the disk queue; empty: memory only
  uint64_t queueBytes = 100ull << 20;
};

class SensorPublisher : public SensorFeed, public HealthSource {
 public:
  SensorPublisher(const BrokerConfig& broker, const SensorConfig& sensor,
                  std::optional<std::string> password, LogSink log,
                  std::function<void(const std::string&)> fatal, Delivery delivery = {});

  // The JSON connection (unless PAYLOAD leaves JSON out), then every door.
  std::optional<std::string> Start();
  // Another door fed the same records; it outlives the publisher.
  void AddDoor(PayloadDoor* door) { doors_.push_back(door); }
  // Status offline with the reason, what is queued delivered for at most
  // `limit`, then a clean disconnect; `done` gets the undelivered count.
  void Finish(const std::string& reason, std::chrono::milliseconds limit,
              std::function<void(size_t)> done);

  void SensorOnline(const IdentityRecord& identity) override;
  void SensorOffline(const std::string& reason) override;
  void SensorRefused(const std::string& reason) override;
  void FrameTaken(const MeasurementRecord& frame) override;
  void VideoTaken(const VideoRecord& video) override;
  void GuardChecked(const GuardRecord& guard) override;
  void AlarmRaised(const AlarmRecord& alarm) override;
  bool Congested() const override;
  SensorHealth Health() const override;

  // Called on the event loop's thread for each video request.
  void OnVideoRequest(std::function<void()> handler) { videoRequest_ = std::move(handler); }

  const SensorConfig& Sensor() const { return sensor_; }
  MqttClient& Client() { return client_; }
  // For tests that drive the broker's back-off quickly.
  static ClientSettings Settings(const BrokerConfig& broker, const SensorConfig& sensor,
                                 std::optional<std::string> password,
                                 const Delivery& delivery = {});

 private:
  std::string Topic(const char* kind) const;
  void PublishMeasurement(const MeasurementMessage& message);
  void PublishStatistics();

  BrokerConfig broker_;
  SensorConfig sensor_;
  Delivery delivery_;
  MqttClient client_;
  RateAggregator aggregator_;
  RunningStats interval_;
  double lowerLimit_ = 0.0;
  double upperLimit_ = 0.0;
  int64_t intervalStartMs_ = 0;
  QTimer statistics_;
  std::function<void()> videoRequest_;
  std::vector<PayloadDoor*> doors_;
  // What the health endpoints show of the sensor side.
  bool online_ = false;
  std::string offlineReason_;
  uint64_t frames_ = 0;
  std::optional<int64_t> lastFrameMs_;
};

}  // namespace torix::gateway
