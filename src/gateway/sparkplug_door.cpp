/*
 * Publishes one sensor as a Sparkplug node over an MQTT client of its own. The public calls first
 * write what they learn into state_, which the next birth reads, and then pass it to Data, which
 * sends it numbered or keeps it in held_. The client's callbacks do the rest: one draws a bdSeq
 * and builds the will, one answers rebirth commands, and one runs Born, which sends the birth and
 * then the kept records. Send notes each message in queued_, so that Born can tell which ones a
 * lost connection left behind.
 */
#include "gateway/sparkplug_door.h"

#include <QDateTime>
#include <QTimer>

#include "gateway/gateway_categories.h"
#include "gateway/sparkplug_codec.h"

namespace torix::gateway {
namespace {

uint64_t NowMs() { return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

std::string SparkplugTopic(const std::string& group, const char* kind, const std::string& node) {
  return std::string("spBv1.0/") + group + "/" + kind + "/" + node;
}

ClientSettings SparkplugDoor::Settings(const BrokerConfig& broker, const SensorConfig& sensor,
                                       std::optional<std::string> password) {
  ClientSettings s;
  s.broker = broker;
  // Births and data go at QoS 0: a message the broker has not taken is
  // never sent again out of order on a later connection.
  s.broker.qos = 0;
  // Beside a JSON connection of the same sensor it needs a name of its own.
  s.clientId = broker.clientId + "-" + sensor.name + (broker.json ? "-sparkplug" : "");
  s.password = std::move(password);
  // Finish publishes to this same topic, so a host sees a planned death and a will alike.
  s.willTopic = SparkplugTopic(broker.groupId, "NDEATH", sensor.edgeNodeId);
  s.willQos = 1;
  s.willRetain = false;
  s.subscriptions = {SparkplugTopic(broker.groupId, "NCMD", sensor.edgeNodeId)};
  return s;
}

// The callbacks capture this and use the other members. client_ is declared last in the class, so
// those members exist before it and outlive it.
SparkplugDoor::SparkplugDoor(const BrokerConfig& broker, const SensorConfig& sensor,
                             std::optional<std::string> password, const std::string& stateDir,
                             LogSink log, std::function<void(const std::string&)> fatal)
    : broker_(broker),
      sensor_(sensor),
      log_(log),
      bdSeqStore_(stateDir, broker.groupId, sensor.edgeNodeId, log),
      client_(Settings(broker, sensor, std::move(password)), "sensor " + sensor.name + " (Sparkplug)",
              log,
              MqttClient::Events{
                  std::move(fatal),
                  nullptr,
                  [this](const std::string& topic, const QByteArray& payload, bool retained) {
                    // A broker delivers a retained command again on each new subscription, which
                    // would ask for a second birth after every connection.
                    if (retained ||
                        topic != SparkplugTopic(broker_.groupId, "NCMD", sensor_.edgeNodeId)) {
                      return;
                    }
                    const auto command = DecodeSparkplug(payload);
                    if (!command || !AsksForRebirth(*command)) return;
                    // Out of the library's callback.
                    QTimer::singleShot(0, context_.get(), [this] {
                      log_(LogLevel::Info, "sensor " + sensor_.name + ": Sparkplug rebirth asked for");
                      // The connection may have dropped since the command came; the next one
                      // starts with a birth anyway.
                      if (client_.Connected()) Birth();
                    });
                  },
                  nullptr,
                  [this] {
                    // Each connection has a death certificate of its own.
                    state_.bdSeq = bdSeqStore_.Next();
                    // Death reads state_.bdSeq, so the number is drawn first. The birth on this
                    // connection carries the same one, which lets a host match the two.
                    return Death();
                  },
                  [this] { Born(); }}) {}

QByteArray SparkplugDoor::Death() const {
  SparkplugMessage death;
  death.timestampMs = NowMs();
  death.metrics = {BdSeqMetric(state_.bdSeq, death.timestampMs)};
  return EncodeSparkplug(death, true);
}

void SparkplugDoor::Send(const char* kind, const QByteArray& payload, Record record) {
  client_.Publish({SparkplugTopic(broker_.groupId, kind, sensor_.edgeNodeId), payload,
                   std::holds_alternative<MeasurementMessage>(record) ? 1u : 0u});
  // Births are noted too: Born counts back from the end of this queue, which works only with one
  // entry per message.
  queued_.push_back(std::move(record));
  // A lost connection puts what the library held back at the queue's front:
  // a few more than the queue holds are kept for that.
  constexpr size_t kLibraryWindow = 64;
  while (queued_.size() > client_.Queued() + kLibraryWindow) queued_.pop_front();
}

// Restarts the numbering, so the first data message after any birth, a rebirth too, has seq 1.
void SparkplugDoor::Birth() {
  seq_ = 0;
  SparkplugMessage birth;
  birth.timestampMs = NowMs();
  birth.seq = seq_;
  birth.metrics = BirthMetrics(state_, birth.timestampMs);
  Send("NBIRTH", EncodeSparkplug(birth, true), std::monostate{});
  born_ = true;
  qCDebug(lcGatewaySparkplug).noquote() << QString::fromStdString("sensor " + sensor_.name + ":")
                                        << "NBIRTH with" << birth.metrics.size() << "metrics";
}

void SparkplugDoor::Born() {
  // What the last connection left in the queue was numbered for it: it goes
  // again after this birth, as history.
  const size_t unsent = client_.DiscardQueued();
  std::deque<Record> again;
  // The unsent messages are the newest ones: with 70 entries and 3 unsent, the loop starts at 67.
  // If more are unsent than noted, it takes them all.
  for (size_t i = queued_.size() > unsent ? queued_.size() - unsent : 0; i < queued_.size(); ++i) {
    // An old birth is left out, since the new one replaces it.
    if (!std::holds_alternative<std::monostate>(queued_[i])) again.push_back(queued_[i]);
  }
  queued_.clear();
  // These records are older than those in held_, so they go in front to keep the order of time.
  held_.insert(held_.begin(), again.begin(), again.end());
  qCDebug(lcGatewaySparkplug).noquote() << QString::fromStdString("sensor " + sensor_.name + ":")
                                        << "born again:" << again.size()
                                        << "records go again as history";
  Birth();
  if (heldDropped_ > 0) {
    log_(LogLevel::Warning, "sensor " + sensor_.name + ": " + std::to_string(heldDropped_) +
                                " Sparkplug records dropped while the broker was away");
    heldDropped_ = 0;
  }
  std::deque<Record> held;
  held.swap(held_);
  for (Record& record : held) {
    std::vector<SparkplugMetric> metrics;
    if (const auto* m = std::get_if<MeasurementMessage>(&record)) metrics = MeasurementMetrics(*m);
    if (const auto* s = std::get_if<StatisticsRecord>(&record)) metrics = StatisticsMetrics(*s);
    // The metrics keep the time of their record; only the message around them is stamped with the
    // time of sending.
    for (auto& metric : metrics) metric.historical = true;
    SparkplugMessage data;
    data.timestampMs = NowMs();
    // The first kept record gets 1, the 255th gets 255 and the 256th gets 0.
    data.seq = seq_ = (seq_ + 1) % 256;
    data.metrics = std::move(metrics);
    Send("NDATA", EncodeSparkplug(data, false), std::move(record));
  }
}

void SparkplugDoor::Data(Record record, std::vector<SparkplugMetric> metrics) {
  if (!client_.Connected() || !born_) {
    // Later calls keep their records as well, until Birth sets this again.
    born_ = false;
    if (std::holds_alternative<std::monostate>(record)) return;  // the birth carries it
    held_.push_back(std::move(record));
    // The oldest record gives way to the newest. A limit of 0 keeps none, and each one counts as
    // dropped.
    if (held_.size() > broker_.queueLimit) {
      held_.pop_front();
      ++heldDropped_;
    }
    return;
  }
  SparkplugMessage data;
  data.timestampMs = NowMs();
  data.seq = seq_ = (seq_ + 1) % 256;
  data.metrics = std::move(metrics);
  Send("NDATA", EncodeSparkplug(data, false), std::move(record));
}

// The monostate record marks news that is not repeated as history: after a gap the birth tells the
// current state.
void SparkplugDoor::SensorOnline(const IdentityRecord& identity) {
  state_.identity = identity;
  state_.online = true;
  state_.status = "online";
  auto metrics = StatusMetrics(true, "online", NowMs());
  for (auto& m : IdentityMetrics(identity, NowMs())) metrics.push_back(std::move(m));
  Data(std::monostate{}, std::move(metrics));
}

// The last identity and measurement stay in state_, so a birth while the sensor is offline still
// carries them.
void SparkplugDoor::SensorOffline(const std::string& reason, SensorState) {
  state_.online = false;
  state_.status = reason;
  Data(std::monostate{}, StatusMetrics(false, reason, NowMs()));
}

void SparkplugDoor::Measurement(const MeasurementMessage& message) {
  state_.measurement = message;
  Data(message, MeasurementMetrics(message));
}

void SparkplugDoor::Statistics(const StatisticsRecord& statistics) {
  state_.statistics = statistics;
  Data(statistics, StatisticsMetrics(statistics));
}

void SparkplugDoor::Guard(const GuardRecord& guard) {
  state_.guard = guard;
  Data(std::monostate{}, GuardMetrics(guard));
}

// False without a connection, because Data then fills held_, which has a limit of its own.
bool SparkplugDoor::Congested() const {
  constexpr size_t kWaiting = 2;
  return client_.Connected() && client_.Queued() >= kWaiting;
}

void SparkplugDoor::Finish(const std::string& reason, std::chrono::milliseconds limit,
                           std::function<void(size_t)> done) {
  (void)reason;
  // A clean disconnect keeps the will to itself: the node says its death.
  if (client_.Connected()) {
    // Has to go out before the client finishes, while the connection still stands.
    client_.Publish({SparkplugTopic(broker_.groupId, "NDEATH", sensor_.edgeNodeId), Death(), 0});
  }
  client_.Finish(limit, std::move(done));
}

}  // namespace torix::gateway
