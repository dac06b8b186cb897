/*
 * Packs one sensor's view into 16-bit registers and checks a setpoint write against the same view.
 * Reads go through Put32, which sets the word order, and Word, which clamps. A write is laid over
 * the latest frame's values and refused whole if a limit would change a written one.
 */
#include "gateway/modbus_registers.h"

#include <bit>
#include <cmath>
#include <limits>

#include "params/control_limits.h"

namespace torix::gateway {
namespace {

// 0x12345678 at 6 puts 0x1234 into register 6 and 0x5678 into 7, or the other way round with
// lowWordFirst. Both at and at + 1 must lie within the block.
void Put32(std::array<uint16_t, kModbusInputRegisters>& r, int at, uint32_t value,
           bool lowWordFirst) {
  const auto high = static_cast<uint16_t>(value >> 16);
  const auto low = static_cast<uint16_t>(value & 0xFFFFu);
  r[static_cast<size_t>(at)] = lowWordFirst ? low : high;
  r[static_cast<size_t>(at) + 1] = lowWordFirst ? high : low;
}

// Clamps instead of wrapping: -1 gives 0, 70000 gives 65535.
uint16_t Word(int value) {
  return static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

// Micrometres, rounded; a value beyond 32 bits (never from a real sensor)
// stays at the end of the range rather than wrapping to a wrong one.
int32_t Micrometres(double mm) {
  const double um = std::round(mm * 1000.0);
  // The negated comparison also catches NaN, which compares false with everything and must not
  // reach the cast.
  if (!(um > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (um >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(um);
}

}  // namespace

std::array<uint16_t, kModbusInputRegisters> InputRegisters(const ModbusSensorView& view,
                                                           int64_t nowMs, bool lowWordFirst) {
  // Zeroed, so before the first frame the verdict reads 0, no value yet.
  std::array<uint16_t, kModbusInputRegisters> r{};
  r[kRegStatus] = view.state == SensorState::Online    ? 1
                  : view.state == SensorState::Refused ? 2
                                                       : 0;
  Put32(r, kRegSerial, view.serialNumber, lowWordFirst);
  r[kRegGuard] = view.guard;
  if (!view.latest) {
    // The largest age, since 0 would pass for a fresh value.
    Put32(r, kRegAgeMs, std::numeric_limits<uint32_t>::max(), lowWordFirst);
    return r;
  }
  const MeasurementRecord& m = *view.latest;
  // The cast keeps the bits of a negative value: -1 goes out as 0xFFFFFFFF and reads as -1 again
  // when taken as signed.
  Put32(r, kRegValueUm, static_cast<uint32_t>(Micrometres(m.valueMm)), lowWordFirst);
  // Sends the float's bit pattern, not a converted number: 1.0 becomes 0x3F800000.
  Put32(r, kRegValueMm, std::bit_cast<uint32_t>(static_cast<float>(m.valueMm)), lowWordFirst);
  r[kRegVerdict] = m.inTolerance ? 1 : 2;
  Put32(r, kRegSeq, static_cast<uint32_t>(m.seq), lowWordFirst);
  r[kRegLeftEdge] = Word(m.leftEdge);
  r[kRegRightEdge] = Word(m.rightEdge);
  r[kRegEdges] = Word(m.edges);
  r[kRegInputs] = Word(static_cast<int>(m.inputs));
  const int64_t age = nowMs < m.timeMs ? 0 : nowMs - m.timeMs;
  // The limit is reached after about 49.7 days; wrapping there would make an old value look new.
  Put32(r, kRegAgeMs,
        age >= std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                    : static_cast<uint32_t>(age),
        lowWordFirst);
  return r;
}

std::array<uint16_t, kModbusHoldingRegisters> HoldingRegisters(const ModbusSensorView& view) {
  if (!view.latest) return {};
  return {Word(view.latest->teachValue), Word(view.latest->upperTolerance),
          Word(view.latest->lowerTolerance)};
}

// The caller must keep offset and values within the three registers, because fields is indexed
// without a check.
SetpointWriteCheck CheckSetpointWrite(const ModbusSensorView& view, int offset,
                                      const std::vector<uint16_t>& values) {
  if (view.state != SensorState::Online || !view.latest || view.pixelCount <= 0) {
    return {std::nullopt, ModbusException::DeviceFailure};
  }
  const MeasurementRecord& m = *view.latest;
  // Registers not written keep the latest frame's values: offset 1 with 20 and 30 changes both
  // tolerances and leaves the setpoint.
  SetpointWrite w{m.teachValue, m.upperTolerance, m.lowerTolerance};
  int* fields[kModbusHoldingRegisters] = {&w.teachValue, &w.upperTolerance, &w.lowerTolerance};
  bool tolerance = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const int at = offset + static_cast<int>(i);
    *fields[at] = values[i];
    tolerance = tolerance || at > 0;
  }
  // A write of the setpoint alone passes even when the tolerances are not set by hand.
  if (tolerance && !m.tolerancesByHand) return {std::nullopt, ModbusException::DeviceFailure};
  const bool teachChanged = offset == 0;
  if (teachChanged && LimitTeachValue(w.teachValue, view.pixelCount) != w.teachValue) {
    return {std::nullopt, ModbusException::IllegalDataValue};
  }
  // Each tolerance written is checked against the setpoint it is sent with.
  const int end = offset + static_cast<int>(values.size());
  if (offset <= 1 && end > 1 &&
      (w.upperTolerance < 1 ||
       LimitUpperTolerance(w.upperTolerance, w.teachValue, view.pixelCount) != w.upperTolerance)) {
    return {std::nullopt, ModbusException::IllegalDataValue};
  }
  if (end > 2 && (w.lowerTolerance < 1 ||
                  LimitLowerTolerance(w.lowerTolerance, w.teachValue) != w.lowerTolerance)) {
    return {std::nullopt, ModbusException::IllegalDataValue};
  }
  // The exception only fills the field; ModbusDoor::Write looks at it only when write is empty.
  return {w, ModbusException::IllegalDataValue};
}

}  // namespace torix::gateway
