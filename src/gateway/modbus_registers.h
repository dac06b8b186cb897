// One sensor's Modbus registers, worked out from the records: the input
// registers the PLC reads and the holding registers it may write, and the
// checks a write has to pass before it goes to the sensor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gateway/gateway_config.h"
#include "gateway/gateway_records.h"
#include "gateway/payload_door.h"

namespace torix::gateway {

inline constexpr int kModbusHoldingRegisters = 3;  // setpoint, upper, lower tolerance

// Offsets in the block of input registers.
enum InputRegister : int {
  kRegValueUm = 0,    // signed 32-bit
  kRegValueMm = 2,    // IEEE float32
  kRegVerdict = 4,    // 0 no value yet, 1 in tolerance, 2 out
  kRegStatus = 5,     // 0 offline, 1 online, 2 refused
  kRegSeq = 6,        // unsigned 32-bit, wraps
  kRegLeftEdge = 8,
  kRegRightEdge = 9,
  kRegEdges = 10,
  kRegInputs = 11,
  kRegAgeMs = 12,     // unsigned 32-bit, saturates
  kRegSerial = 14,    // unsigned 32-bit
  kRegGuard = 16,     // 0 not compared (no reference), 1 matches its reference, 2 differs
};

// Modbus exception codes the server answers with.
enum class ModbusException : uint8_t {
  IllegalFunction = 1,
  IllegalDataAddress = 2,
  IllegalDataValue = 3,
  DeviceFailure = 4,
};

// What a sensor's registers are made from.
struct ModbusSensorView {
  std::optional<MeasurementRecord> latest;  // none before the first frame
  SensorState state = SensorState::Offline;
  uint32_t serialNumber = 0;
  int pixelCount = 0;
  uint16_t guard = 0;  // as kRegGuard reads
};

std::array<uint16_t, kModbusInputRegisters> InputRegisters(const ModbusSensorView& view,
                                                           int64_t nowMs, bool lowWordFirst);
std::array<uint16_t, kModbusHoldingRegisters> HoldingRegisters(const ModbusSensorView& view);

// A write of `values` from holding register `offset` on: the setpoint and
// tolerances to send, or the exception that refuses it. A value the
// window's controls would change is refused (3), never sent changed; a
// sensor that is not online, or whose tolerances are not set by hand,
// refuses it (4).
struct SetpointWriteCheck {
  std::optional<SetpointWrite> write;
  ModbusException refusal = ModbusException::IllegalDataValue;
};
SetpointWriteCheck CheckSetpointWrite(const ModbusSensorView& view, int offset,
                                      const std::vector<uint16_t>& values);

}  // namespace torix::gateway
