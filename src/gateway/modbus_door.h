// A sensor's block of registers on the gateway's Modbus server: the latest
// measurement message, the sensor's status and serial number, and writes
// of the setpoint and tolerances passed on to the sensor's side when the
// sensor's section allows them.
#pragma once

#include <chrono>
#include <optional>

#include "gateway/modbus_server.h"
#include "gateway/payload_door.h"

namespace torix::gateway {

class ModbusDoor final : public PayloadDoor, public ModbusBlock {
 public:
  ModbusDoor(ModbusServer& server, const SensorConfig& sensor, LogSink log);
  ~ModbusDoor() override;
  ModbusDoor(const ModbusDoor&) = delete;
  ModbusDoor& operator=(const ModbusDoor&) = delete;

  void TakeCommandsTo(SensorSide* side) override { side_ = side; }
  void SensorOnline(const IdentityRecord& identity) override;
  void SensorOffline(const std::string& reason, SensorState state) override;
  void Measurement(const MeasurementMessage& message) override;
  void Guard(const GuardRecord& guard) override;

  std::array<uint16_t, kModbusInputRegisters> Inputs(int64_t nowMs) const override;
  std::array<uint16_t, kModbusHoldingRegisters> Holding() const override;
  std::optional<ModbusException> Write(int offset, const std::vector<uint16_t>& values) override;

 private:
  ModbusServer& server_;
  const SensorConfig sensor_;
  LogSink log_;
  SensorSide* side_ = nullptr;
  ModbusSensorView view_;
  // A write accepted but not yet seen in the sensor's frames: frames taken
  // before it reached the sensor still carry the old values, and a PLC
  // reading back what it wrote must not see them.
  std::optional<SetpointWrite> pendingWrite_;
  std::chrono::steady_clock::time_point pendingSince_;
};

}  // namespace torix::gateway
