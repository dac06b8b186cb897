// The doors a sensor gets besides the JSON topics, as the configuration
// asks: a Sparkplug B edge node, a block on the Modbus server.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/payload_door.h"

namespace torix::gateway {

class ModbusServer;

// Started and listening, or a text; none when the configuration has no [MODBUS].
struct ModbusServerStart {
  std::unique_ptr<ModbusServer> server;
  std::optional<std::string> error;
};
ModbusServerStart StartModbusServer(const GatewayConfig& config, LogSink log);

std::vector<std::unique_ptr<PayloadDoor>> PlantDoors(
    const GatewayConfig& config, const SensorConfig& sensor,
    const std::optional<std::string>& password, ModbusServer* modbus, LogSink log,
    std::function<void(const std::string&)> fatal);

// The plant protocols' part of the configuration changed: every sensor
// starts again on the new server and names.
bool PlantProtocolsChanged(const GatewayConfig& a, const GatewayConfig& b);

}  // namespace torix::gateway
