#include "gateway/modbus_door.h"

#include "gateway/gateway_categories.h"

namespace torix::gateway {

ModbusDoor::ModbusDoor(ModbusServer& server, const SensorConfig& sensor, LogSink log)
    : server_(server), sensor_(sensor), log_(std::move(log)) {
  server_.Attach(sensor_.modbusBase, this);
}

ModbusDoor::~ModbusDoor() { server_.Detach(sensor_.modbusBase); }

void ModbusDoor::SensorOnline(const IdentityRecord& identity) {
  view_.state = SensorState::Online;
  view_.serialNumber = static_cast<uint32_t>(identity.serialNumber);
  view_.pixelCount = identity.pixelCount;
}

namespace {

// Longer than a written set takes to reach the sensor and come back in its
// frames (the next cycle, plus a reply time-out); a write that has not shown
// by then did not take, and the registers say again what the sensor holds.
constexpr std::chrono::seconds kWriteShowsWithin{3};

bool Holds(const MeasurementRecord& frame, const SetpointWrite& write) {
  return frame.teachValue == write.teachValue && frame.upperTolerance == write.upperTolerance &&
         frame.lowerTolerance == write.lowerTolerance;
}

}  // namespace

void ModbusDoor::SensorOffline(const std::string&, SensorState state) {
  // The last values stay, their age growing, with the status saying why.
  view_.state = state;
  pendingWrite_.reset();
}

void ModbusDoor::Measurement(const MeasurementMessage& message) {
  view_.latest = message.latest;
  if (!pendingWrite_) return;
  if (Holds(message.latest, *pendingWrite_) ||
      std::chrono::steady_clock::now() - pendingSince_ > kWriteShowsWithin) {
    pendingWrite_.reset();
    return;
  }
  view_.latest->teachValue = pendingWrite_->teachValue;
  view_.latest->upperTolerance = pendingWrite_->upperTolerance;
  view_.latest->lowerTolerance = pendingWrite_->lowerTolerance;
}

void ModbusDoor::Guard(const GuardRecord& guard) {
  view_.guard = guard.status == "match" ? 1 : guard.status == "differs" ? 2 : 0;
}

std::array<uint16_t, kModbusInputRegisters> ModbusDoor::Inputs(int64_t nowMs) const {
  return InputRegisters(view_, nowMs, server_.Config().lowWordFirst);
}

std::array<uint16_t, kModbusHoldingRegisters> ModbusDoor::Holding() const {
  return HoldingRegisters(view_);
}

std::optional<ModbusException> ModbusDoor::Write(int offset, const std::vector<uint16_t>& values) {
  if (!sensor_.modbusWrite) return ModbusException::IllegalDataAddress;  // read-only
  const SetpointWriteCheck check = CheckSetpointWrite(view_, offset, values);
  if (!check.write) {
    log_(LogLevel::Warning, "sensor " + sensor_.name + ": Modbus write refused (exception " +
                                std::to_string(static_cast<int>(check.refusal)) + ")");
    return check.refusal;
  }
  if (side_ == nullptr) return ModbusException::DeviceFailure;
  qCDebug(lcGatewayModbus).noquote() << QString::fromStdString("sensor " + sensor_.name + ":")
                                     << "setpoint write at register" << offset << "of"
                                     << values.size() << "registers passed to the sensor";
  side_->RequestSetpointWrite(*check.write);
  // Reads answer what was asked for until the sensor's frames show it.
  pendingWrite_ = *check.write;
  pendingSince_ = std::chrono::steady_clock::now();
  view_.latest->teachValue = check.write->teachValue;
  view_.latest->upperTolerance = check.write->upperTolerance;
  view_.latest->lowerTolerance = check.write->lowerTolerance;
  return std::nullopt;
}

}  // namespace torix::gateway
