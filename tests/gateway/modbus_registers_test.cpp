// A sensor's registers from its records: 32-bit values in both word orders,
// the ends of their ranges, a sensor with no value yet; and the checks a
// write of the setpoint and tolerances passes or fails, the window's limits
// refused rather than applied.
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "gateway/modbus_registers.h"

namespace torix::gateway {
namespace {

// A view of a sensor that has measured, with a distinct number in almost every field so that a
// register filled from the wrong one shows. The tolerance flag is false, which the register map
// reports as verdict 2. The record's time defaults to 1000, so a test picks an age by the clock
// value it passes: 1250 gives 250 ms.
ModbusSensorView Online(double valueMm = 58.375, int64_t timeMs = 1000) {
  MeasurementRecord m;
  m.timeMs = timeMs;
  m.seq = 0x12345678u;
  m.valueMm = valueMm;
  m.leftEdge = 267;
  m.rightEdge = 467;
  m.edges = 2;
  m.inTolerance = false;
  m.inputs = 5;
  m.teachValue = 512;
  m.upperTolerance = 100;
  m.lowerTolerance = 90;
  ModbusSensorView v;
  v.latest = m;
  v.state = SensorState::Online;
  v.serialNumber = 0x00ABCDEFu;
  v.pixelCount = 1024;
  return v;
}

// Puts a 32-bit value back together from two neighbouring registers, the lower address first. With
// lowFirst, 0x5678 and 0x1234 give 0x12345678. Each half is widened before the shift, because a
// uint16_t would be promoted to a signed int and its top bit would land in the sign.
uint32_t Join(uint16_t first, uint16_t second, bool lowFirst) {
  return lowFirst ? (uint32_t{second} << 16) | first : (uint32_t{first} << 16) | second;
}

TEST(ModbusRegistersTest, ThirtyTwoBitValuesGoInTheWordOrderAsked) {
  for (bool lowFirst : {false, true}) {
    SCOPED_TRACE(lowFirst ? "low first" : "high first");
    const auto r = InputRegisters(Online(-12.3456), 1000 + 250, lowFirst);
    // -12.3456 mm is -12345.6 µm; cutting off the fraction would give -12345.
    EXPECT_EQ(static_cast<int32_t>(Join(r[0], r[1], lowFirst)), -12346);  // µm, rounded
    EXPECT_EQ(std::bit_cast<float>(Join(r[2], r[3], lowFirst)), -12.3456f);
    EXPECT_EQ(r[kRegVerdict], 2);
    EXPECT_EQ(r[kRegStatus], 1);
    EXPECT_EQ(Join(r[6], r[7], lowFirst), 0x12345678u);
    EXPECT_EQ(r[kRegLeftEdge], 267);
    EXPECT_EQ(r[kRegRightEdge], 467);
    EXPECT_EQ(r[kRegEdges], 2);
    EXPECT_EQ(r[kRegInputs], 5);
    EXPECT_EQ(Join(r[12], r[13], lowFirst), 250u);
    EXPECT_EQ(Join(r[14], r[15], lowFirst), 0x00ABCDEFu);
  }
  // High word first puts the most significant word at the lower address.
  const auto r = InputRegisters(Online(), 1000, false);
  EXPECT_EQ(r[6], 0x1234);
  EXPECT_EQ(r[7], 0x5678);
}

TEST(ModbusRegistersTest, TheGuardRegisterSaysWhetherTheSetMatchesItsReference) {
  ModbusSensorView v = Online();
  EXPECT_EQ(InputRegisters(v, 1000, false)[kRegGuard], 0) << "not compared yet";
  v.guard = 2;
  EXPECT_EQ(InputRegisters(v, 1000, false)[kRegGuard], 2);
  ModbusSensorView offline;  // kept while the sensor is away, as the other values are
  offline.guard = 1;
  EXPECT_EQ(InputRegisters(offline, 1000, false)[kRegGuard], 1);
}

// Three kinds of ending are kept apart here: the position, the edges and the age stop at the limit
// of their registers, while the sequence number keeps its low 32 bits.
TEST(ModbusRegistersTest, RangesEndWhereTheyEndInsteadOfWrapping) {
  constexpr uint32_t kMost = std::numeric_limits<uint32_t>::max();
  // That is 1e12 µm against a largest int32 of 2147483647.
  ModbusSensorView v = Online(1e9);  // beyond 32 bits of micrometres
  v.latest->seq = (uint64_t{1} << 32) + 7;  // the counter wraps
  v.latest->leftEdge = -3;
  // Cut to 16 bits this would read 4464, and the left edge of -3 would read 65533, both believable
  // pixel numbers.
  v.latest->rightEdge = 70000;
  // The age is 2^33 ms, whose low 32 bits are all zero, so an age that wrapped would read as brand
  // new.
  const auto r = InputRegisters(v, int64_t{1000} + (int64_t{1} << 33), false);
  EXPECT_EQ(static_cast<int32_t>(Join(r[0], r[1], false)), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Join(r[6], r[7], false), 7u);
  EXPECT_EQ(r[kRegLeftEdge], 0);
  EXPECT_EQ(r[kRegRightEdge], 0xFFFF);
  EXPECT_EQ(Join(r[12], r[13], false), kMost) << "the age saturates";
  // A clock that went back gives age 0, not a huge one.
  EXPECT_EQ(Join(InputRegisters(Online(), 500, false)[12], InputRegisters(Online(), 500, false)[13], false), 0u);

  // No record at all: the state and serial number are still served, and the age is the largest
  // value, since 0 would pass for a fresh measurement.
  ModbusSensorView none;
  none.state = SensorState::Refused;
  none.serialNumber = 77;
  const auto n = InputRegisters(none, 1000, false);
  EXPECT_EQ(n[kRegVerdict], 0) << "no value yet";
  EXPECT_EQ(n[kRegStatus], 2);
  EXPECT_EQ(Join(n[12], n[13], false), kMost);
  EXPECT_EQ(Join(n[14], n[15], false), 77u);
  EXPECT_EQ(HoldingRegisters(none), (std::array<uint16_t, 3>{0, 0, 0}));
  // The order is setpoint, upper, lower, and the setpoint comes from teachValue.
  EXPECT_EQ(HoldingRegisters(Online()), (std::array<uint16_t, 3>{512, 100, 90}));
}

// The offset says where the written values start: 0 is the setpoint, 1 the upper and 2 the lower
// tolerance. What the write leaves out is filled in from the latest record, here 512, 100 and 90.
// The resulting window must stay on the line of 1024 pixels: 512 + 512 just fits and 512 + 513
// does not, while 900 + 200 is refused although 200 would fit the old setpoint.
TEST(ModbusRegistersTest, AWriteIsSentWholeOrRefusedWithItsException) {
  using E = ModbusException;
  ModbusSensorView dimmed = Online();
  // Refuses a write that touches the tolerances, but a setpoint alone still goes out with the
  // tolerances as they are.
  dimmed.latest->tolerancesByHand = false;
  ModbusSensorView offline = Online();
  offline.state = SensorState::Offline;
  const struct {
    const char* what;
    ModbusSensorView view;
    int offset;
    std::vector<uint16_t> values;
    // Empty when the write must be refused; only then does the refusal below count.
    std::optional<SetpointWrite> sent;
    E refusal;
  } cases[] = {
      {"setpoint alone", Online(), 0, {600}, SetpointWrite{600, 100, 90}, {}},
      {"all three", Online(), 0, {300, 200, 299}, SetpointWrite{300, 200, 299}, {}},
      {"upper up to the line's end", Online(), 1, {512}, SetpointWrite{512, 512, 90}, {}},
      {"lower up to the setpoint", Online(), 2, {512}, SetpointWrite{512, 100, 512}, {}},
      {"setpoint 0", Online(), 0, {0}, {}, E::IllegalDataValue},
      {"setpoint past the pixel line", Online(), 0, {1025}, {}, E::IllegalDataValue},
      {"upper past the line's end", Online(), 1, {513}, {}, E::IllegalDataValue},
      {"upper 0", Online(), 1, {0}, {}, E::IllegalDataValue},
      {"lower below pixel 0", Online(), 2, {513}, {}, E::IllegalDataValue},
      {"lower 0", Online(), 2, {0}, {}, E::IllegalDataValue},
      // Checked against the setpoint written with them.
      {"tolerances against a new setpoint", Online(), 0, {900, 200, 50}, {}, E::IllegalDataValue},
      {"tolerances not set by hand", dimmed, 1, {50}, {}, E::DeviceFailure},
      {"setpoint while the tolerances are not by hand", dimmed, 0, {600},
       SetpointWrite{600, 100, 90}, {}},
      {"sensor offline", offline, 0, {600}, {}, E::DeviceFailure},
      {"no frame yet", ModbusSensorView{}, 0, {600}, {}, E::DeviceFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SetpointWriteCheck check = CheckSetpointWrite(c.view, c.offset, c.values);
    EXPECT_EQ(check.write, c.sent);
    // The exception is compared only for refused writes, as the accepted cases hold just a filler
    // there.
    if (!c.sent) {
      EXPECT_EQ(check.refusal, c.refusal);
    }
  }
}

}  // namespace
}  // namespace torix::gateway
