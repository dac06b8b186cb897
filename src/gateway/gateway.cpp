#include "gateway/gateway.h"

#include <QDateTime>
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
      run_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {
  watch_.setInterval(kWorkerWatchEvery);
  QObject::connect(&watch_, &QTimer::timeout, [this] { WatchWorkers(); });
}

Gateway::~Gateway() {
  *alive_ = false;
  // Every side asked at once, so the waits for their threads overlap.
  for (auto& station : stations_) {
    if (station.side) station.side->RequestStop();
  }
  // A worker replaced because it hung may hang still: waiting for it would
  // keep the process from ending, so it is left to the process's end.
  for (auto& [name, side] : ending_) {
    if (!side->Ended()) (void)side.release();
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
  if (auto failure = StartStatus(password.password)) return failure;
  watch_.start();
  return StartSensors(config.sensors, password.password);
}

std::optional<std::string> Gateway::StartStatus(const std::optional<std::string>& password) {
  auto fatal = [alive = alive_, fatal = fatal_](const std::string& text) {
    QTimer::singleShot(0, [alive, fatal, text] {
      if (*alive && fatal) fatal("gateway status: " + text);
    });
  };
  // A JSON topic: with the JSON payloads left out, so is it.
  if (!config_.broker.json) return std::nullopt;
  status_ = std::make_unique<GatewayStatusPublisher>(config_.broker, password, log_, fatal);
  if (auto error = status_->Start(SensorNames())) return "gateway status: " + *error;
  return std::nullopt;
}

std::vector<std::string> Gateway::SensorNames() const {
  std::vector<std::string> names;
  for (const SensorConfig& sensor : config_.sensors) names.push_back(sensor.name);
  return names;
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
  // A changed sensor both ends and starts: named once.
  for (const auto& s : starting) {
    if ((names + " ").find(" " + s.name + " ") == std::string::npos) names += " " + s.name;
  }
  log_(LogLevel::Notice, brokerChanged ? "configuration changed: reconnecting every sensor"
                                       : "configuration changed: restarting sensors" + names);
  stations_ = std::move(kept);
  // The state folder is taken at the start and kept: a running gateway
  // does not move its queues.
  GatewaySettings running = config_.gateway;
  if (config.gateway.stateDir != running.stateDir ||
      config.gateway.queueBytes != running.queueBytes) {
    log_(LogLevel::Notice, "STATE DIR or QUEUE BYTES changed: takes effect at the next start");
  }
  config_ = config;
  // The health endpoints follow the file at once (the program moves them).
  running.metrics = config.gateway.metrics;
  config_.gateway = running;
  if (brokerChanged && status_) {
    // The same client id again: the new connection starts once the old is gone.
    auto* old = status_.release();
    old->Finish("configuration reloaded", kFinishLimit,
                [this, old, alive = alive_, password = password.password](size_t) {
                  QTimer::singleShot(0, [this, old, alive, password] {
                    delete old;
                    if (!*alive || stopped_) return;
                    if (auto error = StartStatus(password)) {
                      log_(LogLevel::Error, *error);
                      if (fatal_) fatal_(*error);
                    }
                  });
                });
  } else if (brokerChanged) {
    if (auto error = StartStatus(password.password)) log_(LogLevel::Error, *error);
  } else if (status_) {
    status_->SetSensors(SensorNames());
  }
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
  stopped_ = true;
  watch_.stop();
  // The sensors and the gateway's own status end side by side.
  auto left = std::make_shared<int>(status_ ? 2 : 1);
  auto one = [left, done = std::move(done)] {
    if (--*left == 0 && done) done();
  };
  FinishAll(std::move(stations_), reason, [this, alive = alive_, one] {
    if (*alive && sequences_) sequences_->Flush();  // the exact last seq: no gap after a clean end
    one();
  });
  stations_.clear();
  if (status_) status_->Finish(reason, kFinishLimit, [one](size_t) { QTimer::singleShot(0, one); });
}

GatewayHealth Gateway::Health() const {
  GatewayHealth health;
  health.nowMs = QDateTime::currentMSecsSinceEpoch();
  health.statusConnected = !status_ || status_->Connected();
  for (const Station& station : stations_) {
    SensorHealth sensor = station.publisher->Health();
    const WorkerHeartbeat* beat = station.side ? station.side->Heartbeat() : nullptr;
    sensor.workerAlive = beat == nullptr || !beat->Late();
    for (const auto& [name, side] : ending_) {
      if (name == sensor.name) sensor.workerAlive = false;
    }
    health.sensors.push_back(std::move(sensor));
  }
  return health;
}

bool Gateway::WorkersAlive() const {
  if (!ending_.empty()) return false;
  for (const Station& station : stations_) {
    const WorkerHeartbeat* beat = station.side ? station.side->Heartbeat() : nullptr;
    if (beat != nullptr && beat->Late()) return false;
  }
  return true;
}

void Gateway::WatchWorkers() {
  for (auto it = ending_.begin(); it != ending_.end();) {
    if (it->second->Ended()) {
      log_(LogLevel::Notice, "sensor " + it->first + ": the stuck worker has ended");
      it = ending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Station& station : stations_) {
    const WorkerHeartbeat* beat = station.side ? station.side->Heartbeat() : nullptr;
    const auto late = beat != nullptr ? beat->Late() : std::nullopt;
    if (!late) continue;
    const std::string name = station.publisher->Sensor().name;
    bool alreadyEnding = false;
    for (const auto& [n, side] : ending_) alreadyEnding = alreadyEnding || n == name;
    // One replacement at a time: a worker that never ends is the service
    // manager's to handle (the watchdog stays silent meanwhile).
    if (alreadyEnding) continue;
    log_(LogLevel::Error, "sensor " + name + ": worker stuck " + late->step + " (" +
                              std::to_string(late->late.count()) +
                              " ms past its time-outs); restarting it");
    station.side->RequestStop();
    ending_.emplace_back(name, std::move(station.side));
    SensorSide* side = (station.side = sensorSide_(*station.publisher, station.publisher->Sensor(),
                                                   log_))
                           .get();
    SensorPublisher* publisher = station.publisher.get();
    if (side != nullptr) publisher->OnVideoRequest([side] { side->RequestVideo(); });
  }
}

void Gateway::FinishAll(std::vector<Station> stations, const std::string& reason,
                        std::function<void()> done) {
  if (stations.empty()) {
    // Deferred here as well, so that `done` runs after the call has returned, just as it does with
    // stations to finish.
    QTimer::singleShot(0, std::move(done));
    return;
  }
  // No sensor talks to its feed any more: the status said last is the reason.
  for (auto& station : stations) {
    if (station.side) station.side->RequestStop();
  }
  // Shared by all the callbacks, so every station outlives its own Finish until the last one has
  // reported.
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
          // With three stations the count goes 3, 2, 1, 0, and only the callback that reaches 0
          // schedules the clean-up, whatever order they end in.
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

// The gateway keeps ownership: the pointer is good only until a Reload or Stop retires that
// station. Null when no station has the name.
SensorPublisher* Gateway::Publisher(const std::string& name) {
  for (auto& station : stations_) {
    if (station.publisher->Sensor().name == name) return station.publisher.get();
  }
  return nullptr;
}

}  // namespace torix::gateway
