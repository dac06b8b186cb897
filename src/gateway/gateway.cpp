#include "gateway/gateway.h"

#include <QTimer>
#include <QUuid>
#include <cstdlib>

#include "gateway/broker_password.h"
#include "gateway/modbus_server.h"
#include "gateway/payloads.h"
#include "gateway/plant_doors.h"
#include "gateway/sensor_worker.h"

namespace torix::gateway {

std::unique_ptr<SensorSide> SensorWorkerSide(SensorFeed& feed, const SensorConfig& sensor,
                                             LogSink log) {
  return std::make_unique<SensorWorker>(feed, sensor, std::move(log));
}

Gateway::Gateway(LogSink log, std::function<void(const std::string&)> fatal,
                 SensorSideFactory sensorSide)
    : log_(std::move(log)),
      fatal_(std::move(fatal)),
      sensorSide_(std::move(sensorSide)),
      run_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {}

Gateway::~Gateway() {
  *alive_ = false;
  // Every side asked at once, so the waits for their threads overlap.
  for (auto& station : stations_) {
    if (station.side) station.side->RequestStop();
  }
}

std::optional<std::string> Gateway::Start(const GatewayConfig& config) {
  const PasswordResult password = BrokerPassword(config.broker, std::getenv(kPasswordVariable));
  if (password.error) return password.error;
  config_ = config;
  std::string error;
  state_ = StateFolder::Open(config.gateway.stateDir, &error);
  if (!state_) {
    log_(LogLevel::Error, "state folder " + error +
                              ": queues stay in memory, and seq starts at 1 at the next start");
  }
  sequences_ = std::make_unique<SequenceStore>("", log_);
  if (state_) sequences_ = std::make_unique<SequenceStore>(state_->Dir(), log_);
  log_(LogLevel::Info, "run " + run_);
  ModbusServerStart modbus = StartModbusServer(config_, log_);
  if (modbus.error) return modbus.error;
  modbus_ = std::move(modbus.server);
  return StartSensors(config.sensors, password.password);
}

std::optional<std::string> Gateway::StartSensors(const std::vector<SensorConfig>& sensors,
                                                 const std::optional<std::string>& password) {
  for (const SensorConfig& sensor : sensors) {
    // Deferred: the client reports from inside the library's callbacks.
    auto fatal = [alive = alive_, fatal = fatal_, name = sensor.name](const std::string& text) {
      QTimer::singleShot(0, [alive, fatal, text, name] {
        if (*alive && fatal) fatal("sensor " + name + ": " + text);
      });
    };
    Delivery delivery;
    delivery.run = run_;
    const std::string folder = state_ ? state_->SensorDir(sensor.name) : "";
    delivery.seq = &sequences_->Of(folder, sensor.name);
    delivery.queueDir = state_ ? folder + "/queue" : "";
    delivery.queueBytes = config_.gateway.queueBytes;
    Station station;
    station.publisher = std::make_unique<SensorPublisher>(config_.broker, sensor, password, log_,
                                                          fatal, std::move(delivery));
    SensorPublisher& publisher = *station.publisher;
    station.doors = PlantDoors(config_, sensor, password, modbus_.get(), log_, fatal);
    for (auto& door : station.doors) publisher.AddDoor(door.get());
    stations_.push_back(std::move(station));
    if (auto error = publisher.Start()) return "sensor " + sensor.name + ": " + *error;
    log_(LogLevel::Info, "sensor " + sensor.name + ": publishing under " +
                             SensorTopic(config_.broker.prefix, sensor.name, "") + " to " +
                             config_.broker.host + ":" + std::to_string(config_.broker.port));
    SensorSide* side = (stations_.back().side = sensorSide_(publisher, sensor, log_)).get();
    if (side != nullptr) publisher.OnVideoRequest([side] { side->RequestVideo(); });
    for (auto& door : stations_.back().doors) door->TakeCommandsTo(side);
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
  const bool brokerChanged =
      config.broker != config_.broker || PlantProtocolsChanged(config, config_);
  // The sensors that go on as they are; every other one ends, and those
  // still configured start again with their new section.
  std::vector<Station> ending;
  std::vector<Station> kept;
  for (Station& station : stations_) {
    bool same = false;
    for (const auto& s : config.sensors) same = same || s == station.publisher->Sensor();
    (same && !brokerChanged ? kept : ending).push_back(std::move(station));
  }
  std::vector<SensorConfig> starting;
  for (const auto& s : config.sensors) {
    bool running = false;
    for (const auto& station : kept) running = running || station.publisher->Sensor() == s;
    if (!running) starting.push_back(s);
  }
  std::string names;
  for (const auto& station : ending) names += " " + station.publisher->Sensor().name;
  for (const auto& s : starting) names += " " + s.name;
  log_(LogLevel::Notice, brokerChanged ? "configuration changed: reconnecting every sensor"
                                       : "configuration changed: restarting sensors" + names);
  stations_ = std::move(kept);
  // The state folder is taken at the start and kept: a running gateway
  // does not move its queues.
  const GatewaySettings running = config_.gateway;
  if (config.gateway != running) {
    log_(LogLevel::Notice, "STATE DIR or QUEUE BYTES changed: takes effect at the next start");
  }
  config_ = config;
  config_.gateway = running;
  // The new clients use the same client ids: they start once the old ones
  // are gone, or the broker would throw the old ones out mid-delivery.
  FinishAll(std::move(ending), "configuration reloaded",
            [this, alive = alive_, starting, password = password.password] {
              if (!*alive) return;
              if (modbus_ == nullptr || modbus_->Config() != config_.modbus) {
                modbus_.reset();  // no block is left on it: its sensors have ended
                ModbusServerStart modbus = StartModbusServer(config_, log_);
                if (modbus.error) log_(LogLevel::Error, *modbus.error);
                modbus_ = std::move(modbus.server);
              }
              if (auto error = StartSensors(starting, password)) {
                log_(LogLevel::Error, *error);
                if (fatal_) fatal_(*error);
              }
            });
  return std::nullopt;
}

void Gateway::Stop(const std::string& reason, std::function<void()> done) {
  FinishAll(std::move(stations_), reason, [this, alive = alive_, done = std::move(done)] {
    if (*alive && sequences_) sequences_->Flush();  // the exact last seq: no gap after a clean end
    if (done) done();
  });
  stations_.clear();
}

void Gateway::FinishAll(std::vector<Station> stations, const std::string& reason,
                        std::function<void()> done) {
  if (stations.empty()) {
    QTimer::singleShot(0, std::move(done));
    return;
  }
  // No sensor talks to its feed any more: the status said last is the reason.
  for (auto& station : stations) {
    if (station.side) station.side->RequestStop();
  }
  auto holder = std::make_shared<std::vector<Station>>(std::move(stations));
  auto left = std::make_shared<size_t>(holder->size());
  for (auto& station : *holder) {
    const std::string name = station.publisher->Sensor().name;
    station.publisher->Finish(
        reason, kFinishLimit, [this, holder, left, done, name](size_t undelivered) {
          if (undelivered > 0) {
            log_(LogLevel::Warning, "sensor " + name + ": " + std::to_string(undelivered) +
                                        " messages not delivered before the end");
          }
          if (--*left == 0) {
            // Destroyed from the loop, not inside the library's callback; the
            // sides first, as they feed the publishers.
            QTimer::singleShot(0, [holder, done] {
              for (auto& s : *holder) s.side.reset();
              holder->clear();
              if (done) done();
            });
          }
        });
  }
}

SensorPublisher* Gateway::Publisher(const std::string& name) {
  for (auto& station : stations_) {
    if (station.publisher->Sensor().name == name) return station.publisher.get();
  }
  return nullptr;
}

}  // namespace torix::gateway
