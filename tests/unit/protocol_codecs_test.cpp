// The byte codecs of the records the program and the simulated sensor
// exchange: the parameter set, the calibration record, the hardware info
// block and the measurement frame.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "protocol/calibration_record.h"
#include "protocol/hardware_info.h"
#include "protocol/measurement_frame.h"
#include "protocol/parameter_set.h"

namespace torix {
namespace {

using Bytes = std::vector<uint8_t>;

// The encoders return arrays of different sizes, which are different types; as vectors they fit
// one table and compare with one operator.
template <size_t N>
Bytes ToVector(const std::array<uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

// The decoder and encoder are wrapped in one function, so the record type in between stays out of
// the table.
struct CodecCase {
  const char* name;
  size_t size;
  std::function<Bytes(const uint8_t*)> decodeThenEncode;
};

const CodecCase kCodecs[] = {
    {"parameter set", kParameterSetSize,
     [](const uint8_t* b) { return ToVector(EncodeParameterSet(DecodeParameterSet(b))); }},
    {"calibration record", kCalibrationRecordSize,
     [](const uint8_t* b) { return ToVector(EncodeCalibrationRecord(DecodeCalibrationRecord(b))); }},
    {"hardware info", kHardwareInfoSize,
     [](const uint8_t* b) { return ToVector(EncodeHardwareInfo(DecodeHardwareInfo(b))); }},
    {"measurement frame", kMeasurementFrameSize,
     [](const uint8_t* b) {
       // This decoder also takes a length because it accepts short frames; the full size is passed
       // here so that no field is left at zero.
       return ToVector(EncodeMeasurementFrame(DecodeMeasurementFrame(b, kMeasurementFrameSize)));
     }},
};

// Every byte of every record lands in a field and comes back where it was:
// no gap, no overlap, no field read with the wrong width.
TEST(ProtocolCodecs, EveryByteRoundTrips) {
  for (const CodecCase& c : kCodecs) {
    Bytes bytes(c.size);
    // 37 is odd, so the pattern (11, 48, 85, ...) does not repeat within 256 bytes, and a swapped
    // or shifted byte shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_EQ(c.decodeThenEncode(bytes.data()), bytes) << c.name;
  }
}

// A round trip cannot see a mistake that decoder and encoder share, such as a swapped byte order.
// This test therefore compares the encoded bytes with literal values at fixed offsets.
TEST(ProtocolCodecs, FieldsSitLittleEndianAtTheirOffsets) {
  ParameterSet set;  // start values
  set.exposureTime = 0x1234;
  set.umSlope = 0x89ABCDEF;  // above 2^31: stored unsigned
  const Bytes para = ToVector(EncodeParameterSet(set));

  CalibrationRecord record;
  record.serialNo = 0x4142;
  record.umSlope = 0x01020304;
  record.fieldSizeUm = 0xA1B2C3D4;
  const Bytes calib = ToVector(EncodeCalibrationRecord(record));

  HardwareInfo hw;
  hw.sensorTypeCode = 356121;  // 0x00056F19
  // A negative value shows that the two stored bytes FE FF are sign-extended on decoding; read as
  // unsigned they would give 65534.
  hw.serialNumber = -2;
  hw.pixelCount = 1024;
  hw.videoRange = 0x0708;
  const Bytes info = ToVector(EncodeHardwareInfo(hw));

  MeasurementFrame frame;
  frame.leftEdge = 0x0102;
  frame.measValueUm = 0x0A0B0C0D;
  frame.reference = 0x1112;
  frame.inputState = 3;
  frame.toleranceWindow = 0x2728;
  frame.cycleTime = 0x33343536;
  const Bytes meas = ToVector(EncodeMeasurementFrame(frame));

  struct Case {
    const char* name;
    // A reference, so the encoded vectors must be named locals that outlive the table.
    const Bytes& bytes;
    size_t offset;
    Bytes expected;
  };
  // Some rows also pin start values, because the test never sets those fields: power, evalEnd and
  // ledSource in the parameter set, and hwType in the calibration record, where 61 B9 08 00 is
  // 571745.
  const Case cases[] = {
      {"power 1000", para, 0, {0xE8, 0x03}},
      {"evalEnd 1024", para, 12, {0x00, 0x04}},
      {"exposureTime", para, 50, {0x34, 0x12}},
      {"ledSource 3", para, 54, {3, 0}},
      {"umSlope unsigned", para, 56, {0xEF, 0xCD, 0xAB, 0x89}},
      {"hwType", calib, 0, {0x61, 0xB9, 0x08, 0x00}},
      {"serialNo", calib, 8, {0x42, 0x41}},
      {"calibration umSlope", calib, 16, {0x04, 0x03, 0x02, 0x01}},
      {"fieldSizeUm", calib, 24, {0xD4, 0xC3, 0xB2, 0xA1}},
      {"sensorTypeCode", info, 0, {0x19, 0x6F, 0x05, 0x00}},
      {"negative serialNumber", info, 12, {0xFE, 0xFF}},
      {"pixelCount", info, 18, {0x00, 0x04}},
      {"videoRange", info, 24, {0x08, 0x07}},
      {"leftEdge", meas, 0, {0x02, 0x01}},
      {"measValueUm", meas, 8, {0x0D, 0x0C, 0x0B, 0x0A}},
      {"reference", meas, 12, {0x12, 0x11}},
      {"inputState", meas, 22, {3, 0}},
      {"toleranceWindow", meas, 30, {0x28, 0x27}},
      {"cycleTime", meas, 36, {0x36, 0x35, 0x34, 0x33}},
  };
  for (const Case& c : cases) {
    // The length of the expected bytes sets the width of the slice: umSlope at offset 56 with four
    // bytes compares bytes 56 to 59.
    const Bytes got(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.offset),
                    c.bytes.begin() + static_cast<std::ptrdiff_t>(c.offset + c.expected.size()));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  EXPECT_EQ(DecodeParameterSet(para.data()).umSlope, 0x89ABCDEFu);
  EXPECT_EQ(DecodeHardwareInfo(info.data()).serialNumber, -2);
  EXPECT_EQ(DecodeMeasurementFrame(meas.data(), meas.size()), frame);
}

// Decoding starts from a zeroed frame, whereas overlaying writes into an existing one. That
// difference decides what the fields beyond the received bytes hold.
TEST(ProtocolCodecs, ShortMeasurementLeavesTheRestZeroAndOverlayKeepsIt) {
  MeasurementFrame full;
  full.measValueUm = 0x0A0B0C0D;
  full.reference = 0x1112;
  full.cycleTime = 0x33343536;
  const MeasurementBytes b = EncodeMeasurementFrame(full);
  // Twelve bytes end exactly behind measValueUm, which sits at offsets 8 to 11; reference begins
  // at 12 and is the first field left at zero.
  const MeasurementFrame part = DecodeMeasurementFrame(b.data(), 12);
  EXPECT_EQ(part.measValueUm, 0x0A0B0C0Du);
  EXPECT_EQ(part.reference, 0);
  EXPECT_EQ(part.cycleTime, 0u);

  // A triggered frame brings only the first 12 bytes.
  MeasurementFrame held = full;
  // Little-endian pairs: measValue is the third pair, 7, and the last four bytes 10 27 00 00 are
  // 0x2710, or 10000 micrometres.
  const uint8_t twelve[12] = {9, 0, 8, 0, 7, 0, 1, 0, 0x10, 0x27, 0, 0};
  OverlayMeasurementBytes(held, twelve, sizeof twelve);
  EXPECT_EQ(held.leftEdge, 9);
  EXPECT_EQ(held.measValue, 7);
  EXPECT_EQ(held.measValueUm, 10000u);
  EXPECT_EQ(held.reference, 0x1112);
  EXPECT_EQ(held.cycleTime, 0x33343536u);
}

}  // namespace
}  // namespace torix
