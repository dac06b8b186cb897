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
#include "gateway/payload_door.h"
#include "gateway/sensor_publisher.h"
#include "gateway/state_folder.h"

namespace torix::gateway {

class ModbusServer;

// How long the end waits for queued messages to reach the broker.
inline constexpr std::chrono::milliseconds kFinishLimit{5000};

// What drives a sensor's feed; the gateway keeps it until the sensor ends.
using SensorSideFactory =
    std::function<std::unique_ptr<SensorSide>(SensorFeed&, const SensorConfig&, LogSink)>;
// A worker thread per sensor on the program's core.
std::unique_ptr<SensorSide> SensorWorkerSide(SensorFeed& feed, const SensorConfig& sensor,
                                             LogSink log);

class Gateway {
 public:
  // `fatal`: a refused login or TLS failure at start-up; called from the
  // event loop, never inside a library callback.
  Gateway(LogSink log, std::function<void(const std::string&)> fatal,
          SensorSideFactory sensorSide = SensorWorkerSide);
  ~Gateway();

  // Connects every sensor's publisher; a text when one cannot be set up
  // (password file, TLS files).
  std::optional<std::string> Start(const GatewayConfig& config);
  // SIGHUP: a sensor whose section changed is restarted, one no longer
  // configured reported offline and ended, a new one started; the others
  // go on undisturbed. A changed [BROKER] restarts every sensor.
  std::optional<std::string> Reload(const GatewayConfig& config);
  // Status offline for each sensor, queues delivered for up to kFinishLimit,
  // clean disconnects, then `done`.
  void Stop(const std::string& reason, std::function<void()> done);

  SensorPublisher* Publisher(const std::string& name);
  // Changes at every start of the process: a consumer tells a restart from a loss.
  const std::string& Run() const { return run_; }

 private:
  // A sensor's publisher and what feeds it; the side ends first.
  struct Station {
    std::vector<std::unique_ptr<PayloadDoor>> doors;  // fed by the publisher: go last
    std::unique_ptr<SensorPublisher> publisher;
    std::unique_ptr<SensorSide> side;
  };
  std::optional<std::string> StartSensors(const std::vector<SensorConfig>& sensors,
                                          const std::optional<std::string>& password);
  void FinishAll(std::vector<Station> stations, const std::string& reason,
                 std::function<void()> done);

  LogSink log_;
  std::function<void(const std::string&)> fatal_;
  SensorSideFactory sensorSide_;
  GatewayConfig config_;
  // With [MODBUS]; the doors' blocks on it, so it outlives the stations.
  std::unique_ptr<ModbusServer> modbus_;
  std::vector<Station> stations_;
  std::string run_;
  std::unique_ptr<StateFolder> state_;  // none: nothing kept between runs
  std::unique_ptr<SequenceStore> sequences_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace torix::gateway
