/*
 * Takes one sensor's events and forwards them as JSON through its own MQTT client and as records
 * to the doors added beside it; with JSON off only the doors are fed. A frame is numbered, added
 * to the running statistics and passed to the rate aggregator, and a measurement goes out when the
 * aggregator returns one. Going offline, a refusal and the final shutdown first flush the
 * aggregator, so a partly collected measurement is handed on before the status that ends it. A
 * timer closes each statistics interval separately from the measurement rate.
 */
#include "gateway/sensor_publisher.h"

#include <QDateTime>

#include "gateway/fleet_payloads.h"
#include "gateway/payloads.h"

namespace torix::gateway {
namespace {

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

ClientSettings SensorPublisher::Settings(const BrokerConfig& broker, const SensorConfig& sensor,
                                         std::optional<std::string> password,
                                         const Delivery& delivery) {
  ClientSettings s;
  s.broker = broker;
  // MQTT allows one connection per client id: a second one with the same id throws the first out.
  // Hence the sensor's name in it: broker id "gw" and sensor "left" give "gw-left".
  s.clientId = broker.clientId + "-" + sensor.name;
  s.password = std::move(password);
  // The same topic SensorOnline and SensorOffline write, so the will takes the place of an
  // "online" that no longer holds.
  s.willTopic = SensorTopic(broker.prefix, sensor.name, "status");
  // The broker cannot stamp the will: its time is when this connection was
  // set up, the last moment the gateway is known to have been there.
  s.willPayload = StatusPayload({false, kWillReason, NowMs()});
  s.subscriptions = {SensorTopic(broker.prefix, sensor.name, kVideoRequestKind)};
  s.queueDir = delivery.queueDir;
  s.queueBytes = delivery.queueBytes;
  return s;
}

// Members are initialised in the order the class declares them: delivery_ must stay before
// client_, because the parameter has been moved from by then and Settings reads the member.
SensorPublisher::SensorPublisher(const BrokerConfig& broker, const SensorConfig& sensor,
                                 std::optional<std::string> password, LogSink log,
                                 std::function<void(const std::string&)> fatal,
                                 Delivery delivery)
    : broker_(broker),
      sensor_(sensor),
      delivery_(std::move(delivery)),
      client_(Settings(broker, sensor, std::move(password), delivery_), "sensor " + sensor.name, log,
              MqttClient::Events{
                  std::move(fatal),
                  [this](const DropCount& drops) {
                    return OutgoingMessage{Topic("dropped"),
                                           DropPayload({NowMs(), drops.messages, drops.frames}),
                                           0};
                  },
                  [this](const std::string& topic, const QByteArray&, bool retained) {
                    if (retained || topic != Topic(kVideoRequestKind) || !videoRequest_) return;
                    // Out of the library's callback: the handler may do anything.
                    QTimer::singleShot(0, &statistics_, [this] {
                      // Tested again, as the handler may have been replaced by an empty one since
                      // the call was queued. statistics_ is the context object: a call still
                      // pending when the publisher is destroyed is dropped.
                      if (videoRequest_) videoRequest_();
                    });
                  },
                  LatePayload}),
      aggregator_(sensor.ratePerS),
      intervalStartMs_(NowMs()) {
  if (sensor_.statisticsIntervalS > 0) {
    statistics_.setInterval(sensor_.statisticsIntervalS * 1000);
    QObject::connect(&statistics_, &QTimer::timeout, [this] { PublishStatistics(); });
    statistics_.start();
  }
}

// Returns the first failure's text, or nothing on success. Doors after a failing one are not
// started.
std::optional<std::string> SensorPublisher::Start() {
  if (broker_.json) {
    if (auto error = client_.Start()) return error;
  }
  for (PayloadDoor* door : doors_) {
    if (auto error = door->Start()) return error;
  }
  return std::nullopt;
}

std::string SensorPublisher::Topic(const char* kind) const {
  return SensorTopic(broker_.prefix, sensor_.name, kind);
}

void SensorPublisher::SensorOnline(const IdentityRecord& identity) {
  for (PayloadDoor* door : doors_) door->SensorOnline(identity);
  if (!broker_.json) return;
  client_.SetRetained(Topic("identity"), IdentityPayload(identity));
  client_.SetRetained(Topic("status"), StatusPayload({true, "", NowMs()}));
  online_ = true;
  offlineReason_.clear();
}

void SensorPublisher::SensorOffline(const std::string& reason) {
  // The frames collected so far were measured before the loss.
  if (auto rest = aggregator_.Flush()) PublishMeasurement(*rest);
  for (PayloadDoor* door : doors_) door->SensorOffline(reason, SensorState::Offline);
  if (broker_.json) client_.SetRetained(Topic("status"), StatusPayload({false, reason, NowMs()}));
  online_ = false;
  offlineReason_ = reason;
}

// The JSON status is the same as for an ordinary loss; only the doors learn from the state that
// this is final.
void SensorPublisher::SensorRefused(const std::string& reason) {
  if (auto rest = aggregator_.Flush()) PublishMeasurement(*rest);
  for (PayloadDoor* door : doors_) door->SensorOffline(reason, SensorState::Refused);
  if (broker_.json) client_.SetRetained(Topic("status"), StatusPayload({false, reason, NowMs()}));
  online_ = false;
  offlineReason_ = reason;
}

void SensorPublisher::FrameTaken(const MeasurementRecord& taken) {
  MeasurementRecord frame = taken;
  // Numbered here, not per worker, so the count goes on across reloads
  // and restarts of the same sensor name.
  if (delivery_.seq != nullptr) frame.seq = delivery_.seq->Next();
  ++frames_;
  lastFrameMs_ = frame.timeMs;
  AddValue(interval_, frame.valuePx);
  // Only the newest frame's limits are kept; PublishStatistics judges the whole interval by them.
  lowerLimit_ = frame.lowerLimitPx;
  upperLimit_ = frame.upperLimitPx;
  if (auto message = aggregator_.Add(frame, static_cast<double>(frame.timeMs) / 1000.0)) {
    PublishMeasurement(*message);
  }
}

void SensorPublisher::PublishMeasurement(const MeasurementMessage& message) {
  for (PayloadDoor* door : doors_) door->Measurement(message);
  if (!broker_.json) return;
  // The last field is how many frames the message stands for: a summary of 25 counts as 25, a
  // single frame as 1. Messages that carry no measurement pass 0.
  client_.Publish({Topic("measurement"), MeasurementPayload(message, delivery_.run),
                   message.summary ? message.summary->count : 1});
}

bool SensorPublisher::Congested() const {
  // Beyond the library's window of unacknowledged messages: a few more.
  constexpr size_t kWaiting = 2;
  // One congested door holds back the whole feed, since all are fed from the same call.
  for (const PayloadDoor* door : doors_) {
    if (door->Congested()) return true;
  }
  // A stalled broker counts as away: frames go on being taken, into the queue.
  return broker_.json && client_.Connected() && !client_.Stalled() &&
         client_.Queued() >= kWaiting;
}

SensorHealth SensorPublisher::Health() const {
  SensorHealth h;
  h.name = sensor_.name;
  h.online = online_;
  h.offlineReason = offlineReason_;
  h.frames = frames_;
  h.lastFrameMs = lastFrameMs_;
  // Counts the JSON connection only, not what the doors delivered.
  h.delivery = client_.Counters();
  return h;
}

void SensorPublisher::VideoTaken(const VideoRecord& video) {
  for (PayloadDoor* door : doors_) door->Video(video);
  if (broker_.json) client_.Publish({Topic("video"), VideoPayload(video), 0});
}

void SensorPublisher::GuardChecked(const GuardRecord& guard) {
  // Retained, unlike video and alarms: it is a state that a late subscriber still needs, not an
  // event.
  if (broker_.json) client_.SetRetained(Topic("guard"), GuardPayload(guard));
  for (PayloadDoor* door : doors_) door->Guard(guard);
}

void SensorPublisher::AlarmRaised(const AlarmRecord& alarm) {
  if (broker_.json) client_.Publish({Topic("alarm"), AlarmPayload(alarm), 0});
}

void SensorPublisher::PublishStatistics() {
  const int64_t now = NowMs();
  if (interval_.count > 0) {
    StatisticsRecord s;
    s.timeMs = now;
    // The time really elapsed, not the configured one, as a timer can fire late: 61200 ms give
    // 61.2.
    s.intervalS = static_cast<double>(now - intervalStartMs_) / 1000.0;
    s.count = interval_.count;
    s.meanPx = interval_.mean;
    s.sigmaPx = StandardDeviation(interval_);
    s.minPx = interval_.min;
    s.maxPx = interval_.max;
    const Capability capability = CapabilityOf(interval_, lowerLimit_, upperLimit_);
    if (capability.valid) {
      s.cp = capability.cp;
      s.cpk = capability.cpk;
    }
    for (PayloadDoor* door : doors_) door->Statistics(s);
    if (broker_.json) client_.Publish({Topic("statistics"), StatisticsPayload(s), 0});
  }
  // Also done after an interval without frames, which publishes nothing; otherwise the next one
  // would report both lengths. Using the same `now` leaves no gap between intervals.
  interval_ = {};
  intervalStartMs_ = now;
}

void SensorPublisher::Finish(const std::string& reason, std::chrono::milliseconds limit,
                             std::function<void(size_t)> done) {
  // No statistics may follow the closing status; the unfinished interval is not published.
  statistics_.stop();
  if (auto rest = aggregator_.Flush()) PublishMeasurement(*rest);
  // Done once the JSON connection and every door are through; the counts
  // not delivered add up.
  struct Left {
    size_t waiting = 0;
    size_t undelivered = 0;
    std::function<void(size_t)> done;
  };
  // One share per door plus one for JSON, set before any Finish runs, so a door that calls back at
  // once cannot bring it to zero early. Two doors give 3; callbacks with 3, 0 and 2 undelivered
  // end in done(5). Each must call exactly once, and on one thread, as the counts are not locked.
  auto left = std::make_shared<Left>(Left{doors_.size() + 1, 0, std::move(done)});
  auto one = [left](size_t undelivered) {
    left->undelivered += undelivered;
    if (--left->waiting == 0) left->done(left->undelivered);
  };
  for (PayloadDoor* door : doors_) door->Finish(reason, limit, one);
  if (!broker_.json) {
    // Gives back the JSON share, without which `done` would never run. With no doors it runs
    // before this returns.
    one(0);
    return;
  }
  // Queued before the client finishes, because a broker discards the will on a clean disconnect
  // and would otherwise go on showing the last status.
  client_.SetRetained(Topic("status"), StatusPayload({false, reason, NowMs()}));
  client_.Finish(limit, one);
}

}  // namespace torix::gateway
