/*
 * Builds the gateway's status document and hands it to a single MqttClient. One payload builder
 * serves three cases: the last will fixed at construction, the online record set by Start and
 * SetSensors, and the offline record set by Finish. All use the same topic, so the newest record
 * replaces the one before.
 */
#include "gateway/gateway_status.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "gateway/payloads.h"
#include "gateway/sensor_publisher.h"
#include "session/program_version.h"

namespace torix::gateway {
namespace {

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

ClientSettings StatusClientSettings(const BrokerConfig& broker,
                                    std::optional<std::string> password) {
  ClientSettings s;
  s.broker = broker;
  // The sensors' clients add "-<name>" to it, and a name is never empty.
  s.clientId = broker.clientId;
  s.password = std::move(password);
  s.willTopic = GatewayStatusTopic(broker.prefix);
  // Built once, at construction, so the will's time tells when the publisher was set up, not when
  // the connection was lost.
  s.willPayload = GatewayStatusPayload({false, kWillReason, kProgramVersion, {}, NowMs()});
  return s;
}

}  // namespace

std::string GatewayStatusTopic(const std::string& prefix) {
  // The default prefix "torix" gives "torix/_gateway/status".
  return prefix + "/" + kGatewayTopicLevel + "/status";
}

QByteArray GatewayStatusPayload(const GatewayStatusRecord& status) {
  QJsonObject o{{"status", status.online ? "online" : "offline"},
                {"version", QString::fromStdString(status.version)},
                {"time", QString::fromStdString(IsoTimeUtc(status.timeMs))}};
  if (!status.online) o["reason"] = QString::fromStdString(status.reason);
  if (status.online) {
    QJsonArray sensors;
    for (const auto& name : status.sensors) sensors.append(QString::fromStdString(name));
    // An online gateway without sensors still carries an empty array; an offline record has a
    // reason instead and no list.
    o["sensors"] = sensors;
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

GatewayStatusPublisher::GatewayStatusPublisher(const BrokerConfig& broker,
                                               std::optional<std::string> password, LogSink log,
                                               std::function<void(const std::string&)> fatal)
    : broker_(broker),
      client_(StatusClientSettings(broker, std::move(password)), "gateway", std::move(log),
              MqttClient::Events{std::move(fatal), nullptr}) {}

std::optional<std::string> GatewayStatusPublisher::Start(const std::vector<std::string>& sensors) {
  // The client holds the online record before it starts.
  SetSensors(sensors);
  return client_.Start();
}

// Replaces the whole record, so pass the full list, not just the changes.
void GatewayStatusPublisher::SetSensors(const std::vector<std::string>& sensors) {
  client_.SetRetained(GatewayStatusTopic(broker_.prefix),
                      GatewayStatusPayload({true, "", kProgramVersion, sensors, NowMs()}));
}

void GatewayStatusPublisher::Finish(const std::string& reason, std::chrono::milliseconds limit,
                                    std::function<void(size_t)> done) {
  // Must come before the clean disconnect: the broker then discards the will, and the retained
  // status would stay online.
  client_.SetRetained(GatewayStatusTopic(broker_.prefix),
                      GatewayStatusPayload({false, reason, kProgramVersion, {}, NowMs()}));
  client_.Finish(limit, std::move(done));
}

}  // namespace torix::gateway
