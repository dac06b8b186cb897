/*
 * Reads the configuration to set up what feeds the plant protocols: one Modbus server handed to
 * the doors by pointer, and a list of doors for one sensor. The server has to be started first,
 * since PlantDoors takes the result.
 */
#include "gateway/plant_doors.h"

#include "gateway/modbus_door.h"
#include "gateway/modbus_server.h"
#include "gateway/sparkplug_door.h"

namespace torix::gateway {

ModbusServerStart StartModbusServer(const GatewayConfig& config, LogSink log) {
  ModbusServerStart start;
  if (!config.modbus.enabled) return start;
  start.server = std::make_unique<ModbusServer>(config.modbus, std::move(log));
  start.error = start.server->Listen();
  // A server that cannot listen is destroyed here, so a non-null server is a listening one. With
  // Modbus disabled both members stay empty, which is no error.
  if (start.error) start.server.reset();
  return start;
}

std::vector<std::unique_ptr<PayloadDoor>> PlantDoors(
    const GatewayConfig& config, const SensorConfig& sensor,
    const std::optional<std::string>& password, ModbusServer* modbus, LogSink log,
    std::function<void(const std::string&)> fatal) {
  std::vector<std::unique_ptr<PayloadDoor>> doors;
  if (config.broker.sparkplug) {
    doors.push_back(std::make_unique<SparkplugDoor>(config.broker, sensor, password,
                                                    config.gateway.stateDir, log, std::move(fatal)));
  }
  // The pointer decides here, not config.modbus.enabled: without a running server the sensor
  // simply gets no Modbus door.
  if (modbus != nullptr) doors.push_back(std::make_unique<ModbusDoor>(*modbus, sensor, log));
  return doors;
}

bool PlantProtocolsChanged(const GatewayConfig& a, const GatewayConfig& b) {
  return a.modbus != b.modbus || a.gateway.stateDir != b.gateway.stateDir;
}

}  // namespace torix::gateway
