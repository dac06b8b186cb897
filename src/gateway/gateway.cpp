#include "gateway/gateway.h"

#include <QTimer>
#include <cstdlib>

#include "gateway/broker_password.h"
#include "gateway/payloads.h"

namespace torix::gateway {

void PlaceholderSensorSide(SensorFeed& feed, const SensorConfig&) {
  // Nothing measures yet: saying so beats inventing values.
  feed.SensorOffline(kNoSensorSide);
}

Gateway::Gateway(LogSink log, std::function<void(const std::string&)> fatal,
                 SensorSideFactory sensorSide)
    : log_(std::move(log)), fatal_(std::move(fatal)), sensorSide_(std::move(sensorSide)) {}

Gateway::~Gateway() { *alive_ = false; }

std::optional<std::string> Gateway::Start(const GatewayConfig& config) {
  const PasswordResult password = BrokerPassword(config.broker, std::getenv(kPasswordVariable));
  if (password.error) return password.error;
  config_ = config;
  for (const SensorConfig& sensor : config.sensors) {
    // Deferred: the client reports from inside the library's callbacks.
    auto fatal = [alive = alive_, fatal = fatal_, name = sensor.name](const std::string& text) {
      QTimer::singleShot(0, [alive, fatal, text, name] {
        if (*alive && fatal) fatal("sensor " + name + ": " + text);
      });
    };
    publishers_.push_back(std::make_unique<SensorPublisher>(config.broker, sensor,
                                                            password.password, log_, fatal));
    if (auto error = publishers_.back()->Start()) return "sensor " + sensor.name + ": " + *error;
    log_(LogLevel::Info, "sensor " + sensor.name + ": publishing under " +
                             SensorTopic(config.broker.prefix, sensor.name, "") + " to " +
                             config.broker.host + ":" + std::to_string(config.broker.port));
    sensorSide_(*publishers_.back(), sensor);
  }
  return std::nullopt;
}

std::optional<std::string> Gateway::Reload(const GatewayConfig& config) {
  if (config == config_) {
    log_(LogLevel::Info, "configuration unchanged");
    return std::nullopt;
  }
  const PasswordResult password = BrokerPassword(config.broker, std::getenv(kPasswordVariable));
  if (password.error) return password.error;
  log_(LogLevel::Notice, "configuration changed: reconnecting every sensor");
  std::vector<std::string> removed;
  for (const auto& old : config_.sensors) {
    bool kept = false;
    for (const auto& s : config.sensors) kept = kept || s.name == old.name;
    if (!kept) removed.push_back(old.name);
  }
  // The new clients use the same client ids: they start once the old ones
  // are gone, or the broker would throw the old ones out mid-delivery.
  FinishAll(std::move(publishers_), removed, "configuration reloaded",
            [this, alive = alive_, config] {
              if (!*alive) return;
              if (auto error = Start(config)) {
                log_(LogLevel::Error, *error);
                if (fatal_) fatal_(*error);
              }
            });
  publishers_.clear();
  return std::nullopt;
}

void Gateway::Stop(const std::string& reason, std::function<void()> done) {
  std::vector<std::string> all;
  for (const auto& p : publishers_) all.push_back(p->Sensor().name);
  FinishAll(std::move(publishers_), all, reason, std::move(done));
  publishers_.clear();
}

void Gateway::FinishAll(std::vector<std::unique_ptr<SensorPublisher>> publishers,
                        const std::vector<std::string>& offline, const std::string& reason,
                        std::function<void()> done) {
  if (publishers.empty()) {
    QTimer::singleShot(0, std::move(done));
    return;
  }
  auto holder =
      std::make_shared<std::vector<std::unique_ptr<SensorPublisher>>>(std::move(publishers));
  auto left = std::make_shared<size_t>(holder->size());
  for (auto& p : *holder) {
    bool goesOffline = false;
    for (const auto& name : offline) goesOffline = goesOffline || name == p->Sensor().name;
    const std::string name = p->Sensor().name;
    p->Finish(goesOffline ? reason : std::string("configuration reloaded"), kFinishLimit,
              [this, holder, left, done, name](size_t undelivered) {
                if (undelivered > 0) {
                  log_(LogLevel::Warning, "sensor " + name + ": " + std::to_string(undelivered) +
                                              " messages not delivered before the end");
                }
                if (--*left == 0) {
                  // Destroyed from the loop, not inside the library's callback.
                  QTimer::singleShot(0, [holder, done] {
                    holder->clear();
                    if (done) done();
                  });
                }
              });
  }
}

SensorPublisher* Gateway::Publisher(const std::string& name) {
  for (auto& p : publishers_) {
    if (p->Sensor().name == name) return p.get();
  }
  return nullptr;
}

}  // namespace torix::gateway
