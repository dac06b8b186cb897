/*
 * Feeds request bytes to a simulated sensor and checks what comes back, both as reply bytes and as
 * changes in the model's own state. The caller supplies the time: Receive takes a request at a
 * given moment, the model queues the answer with a due time, and TakeOutput hands over what is due
 * by the moment asked for. The fixture wraps that path in Exchange, which builds a frame, moves
 * its clock on by a second and splits the answer with Parse. Between exchanges tests reach into
 * Config() to set up optics, modes and faults, and those settings last until the test ends. Later
 * tests build their own SensorModel where a fresh state or another start configuration is needed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sim/model/sensor_model.h"
#include "sim/model/stream_value.h"

namespace torix::sim {
namespace {

// A damaged or missing answer is a normal result here, not an error: header stays empty when the
// front bytes are no valid header, and raw keeps whatever arrived so that fault tests can look at
// it.
struct Reply {
  std::vector<uint8_t> raw;
  std::optional<FrameHeader> header;
  std::vector<uint8_t> payload;
};

// Looks at one frame, at the very front of the bytes. Garbage ahead of a good frame therefore
// gives no header, and bytes after the frame stay visible in raw alone. The payload's checksum is
// not checked here; tests that care call CheckPayload.
Reply Parse(std::vector<uint8_t> raw) {
  Reply r;
  r.raw = std::move(raw);
  // CheckHeader gets a bare pointer and cannot know how many bytes follow, so the size has to be
  // tested first.
  if (r.raw.size() >= kHeaderSize) r.header = CheckHeader(r.raw.data());
  // A truncated payload is left empty, not copied in part, so a test on its size tells complete
  // from cut.
  if (r.header && r.raw.size() >= kHeaderSize + r.header->length) {
    r.payload.assign(r.raw.begin() + kHeaderSize, r.raw.begin() + kHeaderSize + r.header->length);
  }
  return r;
}

// A sensor that stands still and has no noise, so edges are exact.
SensorConfig StillConfig() {
  SensorConfig c;
  c.objectPeriodS = 0;
  c.noiseAmplitude = 0;
  return c;
}

// GoogleTest builds a new fixture for each test, so configuration changes do not leak from test to
// test. Cases looped over inside one test do share the model.
class SimModel : public ::testing::Test {
 protected:
  SensorModel model{StillConfig()};
  // Simulated seconds, unrelated to the wall clock. Exchange moves it; Send does not, so tests
  // using Send pick their own moments relative to it.
  double now = 1.0;

  void Send(const std::vector<uint8_t>& bytes) { model.Receive(bytes.data(), bytes.size(), now); }

  // One request, and everything the sensor sent within a second.
  Reply Exchange(uint8_t command, uint16_t parameter, const std::vector<uint8_t>& payload = {}) {
    // The length field has 16 bits, hence the cast; the payloads passed here stay far below 65536
    // bytes.
    Send(MakeFrame(command, parameter, payload.data(), static_cast<uint16_t>(payload.size())));
    // The clock moves before the output is taken, so the usual 2 ms latency has long passed. A
    // reply delayed by more than a second would be missed here and needs Send and TakeOutput by
    // hand.
    now += 1.0;
    return Parse(model.TakeOutput(now));
  }

  std::vector<uint8_t> Measure() { return Exchange(cmd::kMeasurement, 0).payload; }
};

// The offset counts bytes, not values, and is not checked: the buffer must reach at least offset +
// 2.
uint16_t U16(const std::vector<uint8_t>& b, size_t offset) { return ReadU16(b.data() + offset); }

// ---------------------------------------------------------------- command table

struct CommandCase {
  const char* name;
  uint8_t command;
  uint16_t parameter;
  std::vector<uint8_t> payload;
  // Command 0x00 is the error reply; its parameter then holds the error code. In the table 1
  // answers an unknown command, selector or address, and 2 a payload that does not fit the
  // command.
  uint8_t replyCommand;
  uint16_t replyParameter;
  uint16_t replyLength;
};

// The cases run in order on one model, so what one writes is still there for the next. The table
// fixes the shape of the replies; their contents are checked by the tests further down.
TEST_F(SimModel, EveryCommandGetsItsReply) {
  const auto encoded = EncodeParameterSet(ParameterSet{});
  const std::vector<uint8_t> set(encoded.begin(), encoded.end());
  const CommandCase cases[] = {
      {"echo: serial number", 0x05, 0, {}, 0x05, 1234, 0},
      {"firmware info", 0x07, 0, {}, 0x07, 1234, 80},
      {"hardware info", 0x0A, 0, {}, 0x0A, 0, 36},
      {"write RAM", 0x01, 0, set, 0x01, 0, 0},
      {"read RAM", 0x02, 0, {}, 0x02, 0, 60},
      {"write EEPROM", 0x03, 0, set, 0x03, 0, 0},
      {"read EEPROM", 0x04, 0, {}, 0x04, 0, 60},
      {"write RAM, short set", 0x01, 0, {1, 2, 3}, 0x00, 2, 0},
      {"teach", 0x06, 0, {}, 0x06, 0, 2},
      {"measurement", 0x08, 0, {}, 0x08, 0, 40},
      {"video", 0x09, 0, {}, 0x09, 0, 512},
      {"stored curve", 0x09, 1, {}, 0x09, 1, 512},
      {"video, unknown selector", 0x09, 2, {}, 0x00, 1, 0},
      {"output reset", 0x0B, 0, {}, 0x0B, 0, 0},
      {"calibration start", 0x0C, 1, {}, 0x0C, 1, 0},
      {"calibration stop", 0x0C, 0, {}, 0x0C, 0, 0},
      {"calibration save", 0x0C, 2, {0x00, 0x40, 0x1F, 0x00}, 0x0C, 2, 0},
      {"calibration save without slope", 0x0C, 2, {}, 0x00, 2, 0},
      {"calibration, unknown mode", 0x0C, 3, {}, 0x00, 1, 0},
      {"threshold to RAM", 0x0D, 55, {}, 0x0D, 55, 0},
      {"threshold to EEPROM", 0x0E, 55, {}, 0x0E, 55, 0},
      {"write calib page", 0x17, 0x1100, {1, 2, 3}, 0x17, 0x1100, 0},
      {"write calib page, other address", 0x17, 0x1200, {1, 2, 3}, 0x00, 1, 0},
      {"read calib page", 0x18, 0x1100, {}, 0x18, 0x1100, 512},
      {"read calib page, other address", 0x18, 0x1000, {}, 0x00, 1, 0},
      {"hw-info-file data with guard", 0xC2, cmd::kHwInfoFileGuard, {}, 0xC2, cmd::kHwInfoFileGuard, 512},
      {"hw-info-file data without guard", 0xC2, 0, {}, 0x00, 1, 0},
      {"triggered frame is no request", 0x12, 0, {}, 0x00, 1, 0},
      {"unknown command", 0x33, 0, {}, 0x00, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = Exchange(c.command, c.parameter, c.payload);
    // An ASSERT, because the lines below dereference the header.
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->command, c.replyCommand);
    EXPECT_EQ(r.header->parameter, c.replyParameter);
    EXPECT_EQ(r.header->length, c.replyLength);
    // Compares the whole output, so a stray byte or a second frame after the reply fails as well.
    EXPECT_EQ(r.raw.size(), kHeaderSize + c.replyLength);
    EXPECT_TRUE(CheckPayload(r.payload.data(), *r.header));
  }
}

// Runs with the defaults and with a second identity that differs from them, so a reply with a
// built-in value would fail in one of the two passes.
TEST(SimModelIdentity, RepliesCarryTheConfiguredIdentity) {
  SensorConfig other;
  other.serialNumber = 777;
  other.firmwareInfo = "TORIX-RL.V4.10 01.01.2020 X";
  other.hardware.firmwareVersion = 410;
  other.hardware.pixelCount = 100;
  other.hardware.sensorTypeCode = 356177;
  for (const SensorConfig& config : {SensorConfig{}, other}) {
    SensorModel model(config);
    // Each question is received at 0 and its answer taken at 1, so the output queue is empty again
    // before the next one.
    auto ask = [&](uint8_t command, uint16_t parameter = 0) {
      const auto request = MakeFrame(command, parameter);
      model.Receive(request.data(), request.size(), 0);
      return Parse(model.TakeOutput(1));
    };
    EXPECT_EQ(ask(0x05).header->parameter, config.serialNumber);
    const Reply info = ask(0x07);
    EXPECT_EQ(info.header->parameter, config.serialNumber);
    // The text is read up to its first zero byte, so the 80-byte field must hold at least one byte
    // of padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.payload.data())), config.firmwareInfo);
    EXPECT_EQ(info.payload.back(), 0);  // zero-padded to 80 bytes
    const auto hw = DecodeHardwareInfo(ask(0x0A).payload.data());
    EXPECT_EQ(hw.sensorTypeCode, config.hardware.sensorTypeCode);
    EXPECT_EQ(hw.articleCode, config.hardware.articleCode);
    EXPECT_EQ(hw.firmwareVersion, config.hardware.firmwareVersion);
    EXPECT_EQ(hw.pixelCount, config.hardware.pixelCount);
    EXPECT_EQ(hw.videoRange, config.hardware.videoRange);
    EXPECT_EQ(hw.serialNumber, config.hardware.serialNumber);
    // The hardware-information-file block starts with the same record.
    const Reply block = ask(0xC2, cmd::kHwInfoFileGuard);
    const auto record = EncodeHardwareInfo(config.hardware);
    // Compares as far as the 36-byte record reaches; the rest of the 512-byte block is left open.
    EXPECT_TRUE(std::equal(record.begin(), record.end(), block.payload.begin()));
  }
}

TEST(SimModelIdentity, DefaultsDescribeTheTorixCam512) {
  const SensorConfig c;
  EXPECT_EQ(c.firmwareInfo, "TORIX-CAM.V4.02 17.03.2016 SIM");
  EXPECT_EQ(c.hardware.sensorTypeCode, 356121u);
  EXPECT_EQ(c.hardware.articleCode, 571745u);
  EXPECT_EQ(c.hardware.firmwareVersion, 402);
  EXPECT_EQ(c.hardware.pixelCount, 1024);
  EXPECT_EQ(c.hardware.videoRange, 1024);
  // The hardware record keeps the number as a signed 16-bit value, so a serial number above 32767
  // would show up negative there: 40000 becomes -25536.
  EXPECT_EQ(c.hardware.serialNumber, static_cast<int16_t>(c.serialNumber));
}

// ---------------------------------------------------------------- parameter sets

TEST_F(SimModel, RamAndEepromAreSeparateSets) {
  // The two sets differ from the defaults in different fields, so a read that returned the wrong
  // set could not pass.
  ParameterSet ram;
  ram.evalMode = 3;
  ram.umSlope = 1234567;
  ParameterSet eeprom;
  eeprom.power = 500;
  const auto ramBytes = EncodeParameterSet(ram);
  const auto eepromBytes = EncodeParameterSet(eeprom);
  Exchange(0x01, 0, {ramBytes.begin(), ramBytes.end()});
  Exchange(0x03, 0, {eepromBytes.begin(), eepromBytes.end()});
  // Both reads come after both writes; a write that spilled into the other set would show here.
  EXPECT_EQ(Exchange(0x02, 0).payload, std::vector<uint8_t>(ramBytes.begin(), ramBytes.end()));
  EXPECT_EQ(Exchange(0x04, 0).payload, std::vector<uint8_t>(eepromBytes.begin(), eepromBytes.end()));
  EXPECT_EQ(model.Config().ram.evalMode, 3);
  EXPECT_TRUE(model.TakePersistentChange());  // the EEPROM write
  // Asking for the flag clears it, so a caller that gets true has to store the state then.
  EXPECT_FALSE(model.TakePersistentChange());
}

// ---------------------------------------------------------------- optical model

// Still object centred on the 1024-pixel line, 200 pixels wide.
constexpr uint16_t kLeft = 413;
// With kLeft this gives a width of 613 - 413 = 200 and a centre of (413 + 613) / 2 = 513, the
// figures the evaluation modes are checked against.
constexpr uint16_t kRight = 613;

// evalMode selects what goes into the value field at offset 4: left edge, right edge, width or
// centre. The edges at offsets 0 and 2 and the dark pixel count must stay the same in each mode.
TEST_F(SimModel, MeasurementValueFollowsEvalMode) {
  struct Case {
    uint16_t evalMode;
    uint16_t value;
  };
  // Modes 3 and 4 give the same 513 for this object, so this test does not tell them apart.
  const Case cases[] = {{0, kLeft}, {1, kRight}, {2, kRight - kLeft}, {3, (kLeft + kRight) / 2},
                        {4, (kLeft + kRight) / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.evalMode);
    model.Config().ram.evalMode = c.evalMode;
    model.Config().ram.umSlope = 2048000;  // 125 um per pixel
    const auto f = Measure();
    EXPECT_EQ(U16(f, 0), kLeft);
    EXPECT_EQ(U16(f, 2), kRight);
    EXPECT_EQ(U16(f, 4), c.value);
    EXPECT_EQ(U16(f, 6), 2);
    // Micrometres follow the selected value, not an edge: mode 2 gives 200 * 125 = 25000, mode 0
    // gives 413 * 125 = 51625. The slope works out at 2048000 / 125 = 16384 units per micrometre.
    EXPECT_EQ(ReadU32(f.data() + 8), c.value * 125u);
    EXPECT_EQ(U16(f, 26), kRight - kLeft);  // dark pixels: the shadow
  }
}

TEST_F(SimModel, FrameReportsSetpointLightAndCycleTime) {
  model.Config().ram.teachValue = 321;
  model.Config().ram.ledSource = 1;  // source 3 is an on/off LED
  model.Config().ram.power = 700;
  model.Config().ram.exposureTime = 2000;
  model.Config().ram.toleranceMode = 5;
  model.Config().inputState = 2;
  const auto f = Measure();
  EXPECT_EQ(U16(f, 12), 321);
  EXPECT_EQ(U16(f, 22), 2);
  EXPECT_EQ(U16(f, 28), 700);
  EXPECT_GT(U16(f, 30), 0);  // tolerance window worked out by the sensor
  EXPECT_EQ(U16(f, 32), 2000);
  const uint32_t cycle = ReadU32(f.data() + 36);
  // Microseconds: the same 1 to 2 ms per cycle on which the streaming tests base their value
  // counts.
  EXPECT_GE(cycle, 1000u);
  EXPECT_LE(cycle, 2000u);
}

// In this mode the sensor picks the power itself. The bounds are strict, so neither a dark light
// source nor the default full power of 1000 passes.
TEST_F(SimModel, DynamicPowerRegulatesBelowFullPower) {
  model.Config().ram.powerMode = 1;
  const auto f = Measure();
  EXPECT_GT(U16(f, 28), 0);
  EXPECT_LT(U16(f, 28), 1000);
}

TEST_F(SimModel, WindowAndThresholdDecideWhichEdgesAreSeen) {
  struct Case {
    const char* name;
    uint16_t begin, end, thdFix;
    uint16_t edges, left, right;
  };
  // The object spans 413 to 613. A window from 700 misses both edges, one ending at 500 keeps the
  // edge at 413 and loses the one at 613. An edge not found is reported as 0, not left at its last
  // position.
  const Case cases[] = {
      {"object outside the window", 700, 1024, 40, 0, 0, 0},
      {"window cuts the right edge", 1, 500, 40, 1, kLeft, 0},
      {"threshold above the light", 1, 1024, 99, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three fields are set in each pass, so no case inherits a window or threshold from the
    // one before.
    model.Config().ram.evalBegin = c.begin;
    model.Config().ram.evalEnd = c.end;
    model.Config().ram.videoThdFix = c.thdFix;
    const auto f = Measure();
    EXPECT_EQ(U16(f, 6), c.edges);
    EXPECT_EQ(U16(f, 0), c.left);
    EXPECT_EQ(U16(f, 2), c.right);
  }
  // With one edge the side tests say where the shadow lies: right of it.
  model.Config().ram.evalBegin = 1;
  model.Config().ram.evalEnd = 500;
  model.Config().ram.videoThdFix = 40;
  const auto f = Measure();
  // The edge at 413 goes from light to dark and the window ends at 500, so the shadow fills the
  // part after the edge. Here the larger figure at offset 16 goes with that side.
  EXPECT_LT(U16(f, 14), U16(f, 16));
}

TEST_F(SimModel, ExtremesTrackTheValueUntilReset) {
  model.Config().ram.evalMode = 0;
  // Measure moves the clock by one second, so the eight samples below cover one whole swing.
  model.Config().objectPeriodS = 8;  // swinging now
  uint16_t low = 0xFFFF, high = 0;
  std::vector<uint8_t> f;
  for (int i = 0; i < 8; ++i) {
    f = Measure();
    low = std::min(low, U16(f, 4));
    high = std::max(high, U16(f, 4));
  }
  EXPECT_LT(low, high);
  // The last frame must already count its own value: the extremes are compared with all eight
  // samples, including the one in the same frame.
  EXPECT_EQ(U16(f, 18), high);
  EXPECT_EQ(U16(f, 20), low);
  ASSERT_EQ(Exchange(0x0B, 0).header->command, 0x0B);
  // With the object standing still the value cannot move between the reset and the next frame, so
  // both extremes have to equal it.
  model.Config().objectPeriodS = 0;
  const auto after = Measure();
  EXPECT_EQ(U16(after, 18), U16(after, 4));
  EXPECT_EQ(U16(after, 20), U16(after, 4));
}

// The taught value has to appear in three places: in the reply, in the RAM set and as the setpoint
// at offset 12 of later frames. In mode 0 it is the left edge.
TEST_F(SimModel, TeachTakesTheCurrentPosition) {
  model.Config().ram.evalMode = 0;
  const Reply r = Exchange(0x06, 0);
  EXPECT_EQ(U16(r.payload, 0), kLeft);
  EXPECT_EQ(model.Config().ram.teachValue, kLeft);
  EXPECT_EQ(U16(Measure(), 12), kLeft);
}

TEST_F(SimModel, ThresholdStoreScalesTheCurrentProfile) {
  // Taken before the store command as the reference. It stays valid because the object stands
  // still and there is no noise.
  const auto video = Exchange(0x09, 0).payload;
  Exchange(0x0D, 50);
  const auto curve = Exchange(0x09, 1).payload;
  // The 512 bytes hold 256 values; steps of 37 sample seven of them, from 0 to 222.
  for (size_t i = 0; i < 256; i += 37) {
    SCOPED_TRACE(i);
    // Integer division truncates: a light value of 801 stored at 50 % gives 400.
    EXPECT_EQ(U16(curve, i * 2), U16(video, i * 2) * 50 / 100);
  }
  // Value 128 lies at byte 256. The argument false asks for the RAM curve, true for the EEPROM
  // one.
  EXPECT_EQ(model.StoredCurve(false)[128], static_cast<int16_t>(U16(curve, 256)));
  EXPECT_FALSE(model.TakePersistentChange());  // RAM only
  Exchange(0x0E, 60);
  EXPECT_TRUE(model.TakePersistentChange());
  // The RAM curve was at 50 % before this command, so the EEPROM variant must leave both curves
  // alike, not just write its own.
  EXPECT_EQ(model.StoredCurve(true), model.StoredCurve(false));
}

// Here the light is compared with a stored curve, pixel by pixel, and no longer with one fixed
// level.
TEST_F(SimModel, AutoThresholdUsesTheStoredCurve) {
  model.Config().ram.videoThdMode = 1;
  const auto f = Measure();  // start curve: the bare line at 70 %
  EXPECT_EQ(U16(f, 6), 2);
  EXPECT_EQ(U16(f, 0), kLeft);
  // A curve stored while the object sat in the light path hides it.
  Exchange(0x0D, 20);
  // The curve is now 20 % of the shadowed profile itself, so the light lies above it inside the
  // shadow as well as outside, and no crossing is left.
  EXPECT_EQ(U16(Measure(), 6), 0);
}

// An overexposed line must clip exactly at the top of the range: 255 for a range of 256, 1023 for
// 1024. Testing the peak for equality catches both an overflow and a line that never saturates.
TEST_F(SimModel, VideoStaysWithinFullScale) {
  for (int16_t range : {256, 1024}) {
    SensorConfig c = StillConfig();
    c.hardware.videoRange = range;
    c.ram.exposureTime = 10000;  // saturates
    SensorModel saturated(c);
    const auto request = MakeFrame(0x09, 0);
    saturated.Receive(request.data(), request.size(), 0);
    const Reply r = Parse(saturated.TakeOutput(1));
    uint16_t peak = 0;
    for (size_t i = 0; i < 256; ++i) peak = std::max(peak, U16(r.payload, i * 2));
    EXPECT_EQ(peak, range - 1);
  }
}

// ---------------------------------------------------------------- XFLASH and calibration

TEST_F(SimModel, CalibrationPageStartsWithTheRecord) {
  const auto page = Exchange(0x18, 0x1100).payload;
  const auto record = EncodeCalibrationRecord(model.Config().calibration);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), page.begin()));
  EXPECT_EQ(page[kCalibrationRecordSize], 0xFF);  // rest of the page erased
}

TEST_F(SimModel, CalibrationPageWriteReadsBack) {
  CalibrationRecord r;
  r.serialNo = 42;
  r.umSlope = 1000000;
  const auto bytes = EncodeCalibrationRecord(r);
  Exchange(0xB4, 0x1100);  // flash: the page holds the start record until erased
  Exchange(0x17, 0x1100, {bytes.begin(), bytes.end()});
  const auto page = Exchange(0x18, 0x1100).payload;
  EXPECT_EQ(DecodeCalibrationRecord(page.data()).umSlope, 1000000u);
  EXPECT_TRUE(model.TakePersistentChange());
}

// The flash covers word addresses 0x1000 to 0x1FFF in 16 pages of 0x100 words, which is 512 bytes
// a page. An erase must name the first word of a page; a write may start inside one.
TEST_F(SimModel, XflashChecksAddressesLikeTheSensor) {
  struct Case {
    const char* name;
    uint8_t command;
    uint16_t address;
    // Counts bytes, while the address counts 16-bit words: 2 bytes at 0x1FFF fill the last word, 4
    // bytes would run on into 0x2000.
    size_t count;
    bool accepted;
  };
  const Case cases[] = {
      {"erase page 0", 0xB4, 0x1000, 0, true},
      {"erase page 15", 0xB4, 0x1F00, 0, true},
      {"erase inside a page", 0xB4, 0x1180, 0, false},
      {"erase below", 0xB4, 0x0F00, 0, false},
      {"erase above", 0xB4, 0x2000, 0, false},
      {"write a page", 0xB6, 0x1200, 512, true},
      {"write inside a page", 0xB6, 0x1280, 16, true},
      {"write the last word", 0xB6, 0x1FFF, 2, true},
      {"write past the end", 0xB6, 0x1FFF, 4, false},
      {"write below", 0xB6, 0x0FFF, 2, false},
      {"write above", 0xB6, 0x2000, 2, false},
      {"write more than a page", 0xB6, 0x1000, 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = Exchange(c.command, c.address, std::vector<uint8_t>(c.count, 0x5A));
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->command, c.accepted ? c.command : 0x00);
    if (!c.accepted) {
      EXPECT_EQ(r.header->parameter, 1);
    }
  }
}

TEST_F(SimModel, BlockWriteLandsAtItsWordAddressAndEraseClearsIt) {
  Exchange(0xB6, 0x1280, {1, 2, 3, 4});  // word 0x80 of page 2 = byte 256
  auto page = model.XflashPage(2);
  // The byte just before the block stays erased, so a write landing one byte or one word early is
  // caught.
  EXPECT_EQ(page[255], 0xFF);
  EXPECT_EQ(page[256], 1);
  EXPECT_EQ(page[259], 4);
  Exchange(0xB4, 0x1200);
  page = model.XflashPage(2);
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(SimModel, FlashWritesOnlyClearBitsUntilTheNextErase) {
  // Both writes go through the block command and the calibration command.
  const struct {
    uint8_t command;
    uint16_t address;
    int page;
  } writes[] = {{0xB6, 0x1300, 3}, {0x17, 0x1100, 1}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.page);
    // The erase gives a known start of 0xFF bytes; page 1 in particular holds the calibration
    // record from the beginning.
    Exchange(0xB4, w.address);
    Exchange(w.command, w.address, {0xF0, 0x3C, 0x00, 0xFF});
    // A write can turn ones into zeros but not back. For the second byte 0x3C is 0011 1100 and
    // 0x35 is 0011 0101, which leaves 0011 0100, or 0x34; the third byte is already 0x00 and stays
    // so whatever is written.
    Exchange(w.command, w.address, {0x0F, 0x35, 0xFF, 0xAA});
    auto page = model.XflashPage(w.page);
    EXPECT_EQ((std::vector<uint8_t>(page.begin(), page.begin() + 4)),
              (std::vector<uint8_t>{0x00, 0x34, 0x00, 0xAA}));  // old AND new
    EXPECT_EQ(page[4], 0xFF);
    // The same bytes read back exactly once the page is erased, which shows that it is the erase
    // that restores the ones.
    Exchange(0xB4, w.address);
    Exchange(w.command, w.address, {0x0F, 0x35, 0xFF, 0xAA});
    page = model.XflashPage(w.page);
    EXPECT_EQ((std::vector<uint8_t>(page.begin(), page.begin() + 4)),
              (std::vector<uint8_t>{0x0F, 0x35, 0xFF, 0xAA}));
  }
}

TEST_F(SimModel, CalibrationModeAndSave) {
  Exchange(0x0C, 1);
  EXPECT_TRUE(model.CalibrationActive());
  // The payload is the new slope, low byte first: 0x001F4000 = 2048000. Saving also ends
  // calibration mode, without a separate stop.
  Exchange(0x0C, 2, {0x00, 0x40, 0x1F, 0x00});
  EXPECT_FALSE(model.CalibrationActive());
  EXPECT_EQ(model.Config().ram.umSlope, 2048000u);
  Exchange(0x0C, 1);
  Exchange(0x0C, 0);
  EXPECT_FALSE(model.CalibrationActive());
}

// ---------------------------------------------------------------- timing and the line

TEST_F(SimModel, ReplyIsDueAfterTheLatency) {
  Send(MakeFrame(0x05, 0));
  EXPECT_DOUBLE_EQ(model.NextOutputTime(), now + 0.002);
  EXPECT_TRUE(model.TakeOutput(now + 0.001).empty());
  // The due moment itself counts, so a reply due at now + 0.002 is handed over at exactly that
  // time.
  EXPECT_EQ(model.TakeOutput(now + 0.002).size(), 8u);
  // Infinity means that nothing is queued; a caller that sleeps until the next output must be able
  // to cope with it.
  EXPECT_EQ(model.NextOutputTime(), std::numeric_limits<double>::infinity());
}

// The reply has to leave at the rate the PC is still listening at, so the switch happens when
// TakeOutput hands the reply over and not when the request arrives.
TEST_F(SimModel, BaudChangesOnceTheReplyHasGone) {
  EXPECT_EQ(model.BaudIndex(), 4);
  Send(MakeFrame(0xBE, 1));
  EXPECT_EQ(model.BaudIndex(), 4);  // reply still queued: old rate
  const Reply r = Parse(model.TakeOutput(now + 1));
  EXPECT_EQ(r.header->command, 0xBE);
  EXPECT_EQ(model.BaudIndex(), 1);
  EXPECT_EQ(model.Config().ram.rs232Baudrate, 1);
}

TEST_F(SimModel, BrokenRequestsGetCommunicationErrors) {
  auto badHeader = MakeFrame(0x05, 0);
  // Byte 7 is the last of the eight header bytes; one flipped bit makes the header check fail.
  badHeader[7] ^= 0x01;
  const uint8_t data[3] = {1, 2, 3};
  auto badPayload = MakeFrame(0x17, 0x1100, data, 3);
  // Byte 9 is the second payload byte. The header stays valid, so this request fails only once its
  // payload is in.
  badPayload[9] ^= 0x01;
  for (const auto& request : {badHeader, badPayload}) {
    Send(request);
    const Reply r = Parse(model.TakeOutput(now + 1));
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->command, 0x00);
    EXPECT_EQ(r.header->parameter, 2);
    EXPECT_EQ(r.raw.size(), 8u);
  }
  // The sensor is back in step for the next request.
  EXPECT_EQ(Exchange(0x05, 0).header->parameter, 1234);
}

TEST_F(SimModel, GarbageIsSkippedAndPartialRequestsWait) {
  std::vector<uint8_t> stream = {0x00, 0x13, 0xFF};
  const auto echo = MakeFrame(0x05, 0);
  const auto measure = MakeFrame(0x08, 0);
  stream.insert(stream.end(), echo.begin(), echo.end());
  stream.insert(stream.end(), measure.begin(), measure.end());
  // Byte by byte: nothing is answered before a request is complete.
  for (size_t i = 0; i < stream.size(); ++i) {
    model.Receive(&stream[i], 1, now);
    // Three garbage bytes and the eight of the echo: the first reply may appear with byte 11,
    // which is index 10.
    const bool echoComplete = i + 1 >= 3 + echo.size();
    EXPECT_EQ(model.NextOutputTime() < 1e9, echoComplete) << "after byte " << i;
  }
  const auto out = model.TakeOutput(now + 1);
  // An echo of 8 bytes, then a measurement of 8 + 40. The second frame starts at byte 8, so its
  // command is at index 9.
  ASSERT_EQ(out.size(), 8u + 8u + 40u);
  EXPECT_EQ(out[1], 0x05);
  EXPECT_EQ(out[9], 0x08);
}

TEST_F(SimModel, ResetLinkForgetsHalfRequestsAndPendingReplies) {
  const auto echo = MakeFrame(0x05, 0);
  Send(echo);
  // Now one answered echo waits to be sent and half of another waits for its rest; the reset must
  // drop both.
  model.Receive(echo.data(), 4, now);
  model.ResetLink();
  EXPECT_TRUE(model.TakeOutput(now + 1).empty());
  model.Receive(echo.data() + 4, 4, now + 1);  // the stale half is gone: just garbage
  EXPECT_TRUE(model.TakeOutput(now + 2).empty());
  EXPECT_EQ(Exchange(0x05, 0).header->command, 0x05);
}

TEST_F(SimModel, StalledPartialRequestIsDroppedAfterAGap) {
  const auto echo = MakeFrame(0x05, 0);
  // A header announcing the largest payload, and only 100 bytes of it.
  std::vector<uint8_t> stalled = MakeFrame(0x17, 0x1100, std::vector<uint8_t>(4088, 7).data(), 4088);
  // 3988 bytes of the announced payload are missing. Without a time limit the receiver would
  // swallow the following requests as payload.
  stalled.resize(kHeaderSize + 100);
  struct Case {
    const char* name;
    std::vector<uint8_t> first;
    // The limit must lie between the 0.05 s and 0.15 s used below.
    double gapS;
    size_t replyBytes;  // what the echo sent after the gap brings back
  } const cases[] = {
      {"stalled large frame, then a pause", stalled, 0.15, 8},
      {"half an echo, then a pause", {echo.begin(), echo.begin() + 4}, 0.15, 8},
      // Within the gap the bytes still belong to the frame begun: the rest
      // of the echo completes it and the next echo is answered too.
      {"half an echo, rest in time", {echo.begin(), echo.begin() + 4}, 0.05, 16},
  };
  for (const Case& c : cases) {
    SensorModel fresh{StillConfig()};
    fresh.Receive(c.first.data(), c.first.size(), 1.0);
    std::vector<uint8_t> next = echo;
    // The second half goes ahead of the complete echo, so two requests are answered, 8 bytes each.
    if (c.replyBytes == 16) next.insert(next.begin(), echo.begin() + 4, echo.end());
    fresh.Receive(next.data(), next.size(), 1.0 + c.gapS);
    EXPECT_EQ(fresh.TakeOutput(3.0).size(), c.replyBytes) << c.name;
  }
}

// The echo on link 1 is split around a whole request on link 2. With a shared receive buffer the
// measurement bytes would land in the middle of the echo and spoil both.
TEST_F(SimModel, LinksHaveTheirOwnReceiverAndReplies) {
  const auto echo = MakeFrame(0x05, 0);
  const auto measure = MakeFrame(0x08, 0);
  model.ReceiveOn(1, echo.data(), 4, now);
  model.ReceiveOn(2, measure.data(), measure.size(), now);  // between the halves
  model.ReceiveOn(1, echo.data() + 4, 4, now);
  model.ReceiveOn(3, echo.data(), echo.size(), now);
  model.ResetLinkOf(3);  // its connection closed before the reply left
  const auto one = Parse(model.TakeOutputOf(1, now + 1));
  const auto two = Parse(model.TakeOutputOf(2, now + 1));
  ASSERT_TRUE(one.header && two.header);
  EXPECT_EQ(one.raw.size(), 8u);
  EXPECT_EQ(one.header->command, 0x05);
  EXPECT_EQ(two.header->command, 0x08);
  EXPECT_EQ(two.payload.size(), 40u);
  EXPECT_TRUE(model.TakeOutputOf(3, now + 1).empty());
  EXPECT_TRUE(model.TakeOutput(now + 1).empty());  // link 0 asked nothing
}

TEST_F(SimModel, TriggeredFramesFollowIn0InMode1) {
  model.Config().triggerPeriodS = 0.1;
  ParameterSet set = model.Config().ram;
  set.rs232Mode = 1;
  const auto bytes = EncodeParameterSet(set);
  Send(MakeFrame(0x01, 0, bytes.data(), 60));  // the trigger starts now
  EXPECT_EQ(model.TakeOutput(now + 0.01).size(), 8u);
  // The trigger period counts from the write, and a triggered frame has the same 2 ms latency as a
  // reply.
  EXPECT_NEAR(model.NextOutputTime(), now + 0.1 + 0.002, 1e-9);

  const auto out = model.TakeOutput(now + 0.35);
  // Triggers at 0.1, 0.2 and 0.3 s are due by 0.35 s, each with an 8-byte header and 12 bytes of
  // payload.
  ASSERT_EQ(out.size(), 3u * 20u);
  for (size_t i = 0; i < 3; ++i) {
    const Reply r = Parse({out.begin() + 20 * i, out.begin() + 20 * (i + 1)});
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->command, 0x12);
    EXPECT_EQ(r.header->length, 12);
    EXPECT_EQ(U16(r.payload, 0), kLeft);
    EXPECT_EQ(U16(r.payload, 2), kRight);
    EXPECT_EQ(U16(r.payload, 4), kRight);  // evalMode 1
    EXPECT_EQ(U16(r.payload, 6), 2);
    EXPECT_EQ(ReadU32(r.payload.data() + 8), kRight * 125u);
  }
  // IN0 shows in a frame taken just after a trigger, not between triggers.
  for (const auto& [at, in0] : {std::pair{0.405, 1}, std::pair{0.45, 0}}) {
    const auto request = MakeFrame(0x08, 0);
    model.Receive(request.data(), request.size(), now + at);
    const auto frames = model.TakeOutput(now + at + 0.01);
    // The reply is cut from the end, 8 + 40 bytes, because the triggered frame of 0.4 s can stand
    // before it in the same output.
    const Reply r = Parse({frames.end() - 48, frames.end()});
    EXPECT_EQ(U16(r.payload, 22), in0) << at;
  }
  model.Config().ram.rs232Mode = 0;
  model.Advance(now + 1);
  EXPECT_TRUE(model.TakeOutput(now + 5).empty());
}

// ---------------------------------------------------------------- streaming modes

// Every 3-byte value in `out`, decoded; fails on bytes that make no value.
std::vector<StreamValue> Values(const std::vector<uint8_t>& out) {
  std::vector<StreamValue> values;
  EXPECT_EQ(out.size() % kStreamValueSize, 0u);
  // A wrong total length has already failed above without stopping, so the bound keeps an
  // incomplete last value from being read.
  for (size_t i = 0; i + kStreamValueSize <= out.size(); i += kStreamValueSize) {
    StreamValue v;
    EXPECT_TRUE(DecodeStreamValue(&out[i], v)) << "at byte " << i;
    values.push_back(v);
  }
  return values;
}

TEST_F(SimModel, StreamingModesSendAValueEveryCycleUntilTheModeIsWrittenBack) {
  for (const uint16_t mode : {3, 4}) {
    SCOPED_TRACE(mode);
    SensorModel sensor{StillConfig()};
    sensor.Config().ram.rs232Mode = mode;
    // The first call sets where the stream begins; the output taken at 2.0 then covers one second.
    sensor.Advance(1.0);
    const std::vector<StreamValue> values = Values(sensor.TakeOutput(2.0));
    // A cycle takes 1 to 2 ms.
    EXPECT_GE(values.size(), 500u);
    // One second holds 500 cycles of 2 ms or 1000 of 1 ms, plus one for a value falling on the
    // boundary.
    EXPECT_LE(values.size(), 1001u);
    for (const StreamValue& v : values) {
      EXPECT_EQ(v.value, kRight);  // evalMode 1, the object stands still
      EXPECT_EQ(v.edges, 2);
    }
    // A reply goes out whole between two values.
    const auto echo = MakeFrame(cmd::kEcho, 0);
    sensor.Receive(echo.data(), echo.size(), 2.0);
    const auto out = sensor.TakeOutput(2.01);
    // Searches for the sync and command bytes only, because the parameter of the reply is the
    // serial number and differs from the request.
    const auto at = std::search(out.begin(), out.end(), echo.begin(), echo.begin() + 2);
    ASSERT_NE(at, out.end());
    // A distance divisible by three means the reply starts between two values and splits none.
    EXPECT_EQ((at - out.begin()) % kStreamValueSize, 0);
    EXPECT_TRUE(CheckHeader(&*at));
    // Mode 0 written to RAM ends the stream once the reply is out.
    ParameterSet set = sensor.Config().ram;
    set.rs232Mode = 0;
    const auto bytes = EncodeParameterSet(set);
    const auto write = MakeFrame(cmd::kWriteRam, 0, bytes.data(), kParameterSetSize);
    sensor.Receive(write.data(), write.size(), 2.01);
    // Takes the reply to the write together with the values sent before it, so that what follows
    // must be empty.
    sensor.TakeOutput(2.02);
    sensor.Advance(3.0);
    EXPECT_TRUE(sensor.TakeOutput(3.0).empty());
  }
}

TEST_F(SimModel, StreamedValuesFollowTheObjectAndHold0x55Bytes) {
  SensorConfig config;  // the swinging object
  config.ram.rs232Mode = 3;
  SensorModel sensor{config};
  std::vector<uint8_t> out;
  // The output is collected every 0.1 s over a full swing, which keeps the queue short.
  for (double t = 0.0; t <= config.objectPeriodS; t += 0.1) {
    const auto taken = sensor.TakeOutput(t);
    out.insert(out.end(), taken.begin(), taken.end());
  }
  const std::vector<StreamValue> values = Values(out);
  const auto [low, high] = std::minmax_element(values.begin(), values.end(),
                                               [](auto& a, auto& b) { return a.value < b.value; });
  EXPECT_GT(high->value - low->value, 250);
  // The sync byte does turn up inside values, so a reader cannot take it alone as the start of a
  // reply.
  EXPECT_GT(std::count(out.begin(), out.end(), kSyncByte), 0);
}

TEST_F(SimModel, ASlowLineAndAnUnreadLinkBoundTheStream) {
  // At 9600 baud three bytes take 3.1 ms, longer than a cycle.
  SensorConfig slow = StillConfig();
  slow.ram.rs232Mode = 3;
  slow.ram.rs232Baudrate = 0;
  SensorModel sensor{slow};
  sensor.Advance(1.0);
  const size_t values = sensor.TakeOutput(2.0).size() / kStreamValueSize;
  EXPECT_GE(values, 300u);
  // With ten bits per byte a value takes 30 / 9600 s = 3.125 ms, so about 320 fit into a second,
  // with one more for the boundary.
  EXPECT_LE(values, 321u);
  // Nobody takes the values for a minute (19 000 of them): what waits stays bounded.
  for (double t = 2.0; t <= 62.0; t += 1.0) sensor.Advance(t);
  // At most 4096 values may wait on a link. The check sets the upper bound and leaves open which
  // values are kept.
  EXPECT_LE(sensor.TakeOutput(62.0).size(), 4096u * kStreamValueSize);
}

TEST_F(SimModel, Mode2SendsOneValuePerTrigger) {
  SensorModel sensor{StillConfig()};
  sensor.Config().ram.rs232Mode = 2;
  sensor.Config().triggerPeriodS = 0.1;
  sensor.Advance(1.0);
  // Triggers at 1.1, 1.2 and so on up to 2.0 make ten; the extra 0.05 s gives the last one time to
  // come out.
  EXPECT_EQ(Values(sensor.TakeOutput(2.0 + 0.05)).size(), 10u);
}

// ---------------------------------------------------------------- faults

struct FaultCase {
  Fault fault;
  const char* name;
  // What the PC sees of a measurement reply.
  bool headerValid;
  // True only if the teach reply is whole: valid header, command 0x06, two payload bytes and a
  // matching checksum. An error reply has a valid header and still does not count.
  bool payloadComplete;
  bool executed;  // did the sensor act on the request (teach value changed)?
};

TEST_F(SimModel, InjectedFaultsDamageTheReply) {
  const FaultCase cases[] = {
      {Fault::None, "none", true, true, true},
      {Fault::BadHeaderCrc, "bad header crc", false, false, true},
      {Fault::BadPayloadCrc, "bad payload crc", true, false, true},
      {Fault::WrongSync, "wrong sync", false, false, true},
      {Fault::TruncatedPayload, "truncated", true, false, true},
      {Fault::GarbageBefore, "garbage", false, false, true},
      {Fault::NoReply, "no reply", false, false, false},
      {Fault::DropConnection, "drop", false, false, false},
      {Fault::ErrorReply2, "error reply 2", true, false, false},
  };
  model.Config().ram.evalMode = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A teach in mode 0 stores 413, so a value still at 1 afterwards shows that the request was
    // not carried out.
    model.Config().ram.teachValue = 1;
    // A script entry is used up by one request, so each pass injects exactly one fault.
    model.Config().scriptedFaults = {c.fault};
    const Reply r = Exchange(0x06, 0);
    EXPECT_EQ(r.header.has_value(), c.headerValid);
    const bool complete = r.header && r.header->command == 0x06 && r.payload.size() == 2 &&
                          CheckPayload(r.payload.data(), *r.header);
    EXPECT_EQ(complete, c.payloadComplete);
    EXPECT_EQ(model.Config().ram.teachValue != 1, c.executed);
    EXPECT_EQ(model.TakeDropRequest(), c.fault == Fault::DropConnection);
    EXPECT_FALSE(model.TakeDropRequest());  // once only
  }
  // Each fault in detail, where the kind of damage matters to the PC.
  model.Config().scriptedFaults = {Fault::WrongSync, Fault::GarbageBefore, Fault::ErrorReply2};
  auto sync = Exchange(0x05, 0).raw;
  EXPECT_NE(sync[0], kSyncByte);
  // The checksum over the eight bytes as sent comes out at 0, so a receiver has to look at the
  // sync byte itself to reject this header.
  EXPECT_EQ(Crc8(sync.data(), 0, 8), 0);  // only the sync byte is wrong
  auto garbage = Exchange(0x05, 0).raw;
  ASSERT_GT(garbage.size(), 8u);
  // The last eight bytes form a sound header; the garbage stands in front and the reply itself is
  // undamaged.
  EXPECT_TRUE(CheckHeader(garbage.data() + garbage.size() - 8));
  EXPECT_EQ(Exchange(0x05, 0).header->parameter, 2);
}

// Without the delay the second reply would be due after 2 ms. It has to wait behind the first, so
// replies keep the order of their requests.
TEST_F(SimModel, DelayedReplyComesLateAndHoldsBackTheNext) {
  model.Config().delayedReplyS = 3.0;
  model.Config().scriptedFaults = {Fault::DelayedReply};
  Send(MakeFrame(0x05, 0));
  Send(MakeFrame(0x0A, 0));
  EXPECT_TRUE(model.TakeOutput(now + 2.9).empty());
  const auto out = model.TakeOutput(now + 3.0);
  ASSERT_EQ(out.size(), 8u + 8u + 36u);
  EXPECT_EQ(out[1], 0x05);
  EXPECT_EQ(out[9], 0x0A);
}

TEST_F(SimModel, RateFaultHitsItsShareOfRequests) {
  struct Case {
    double rate;
    // A rate of 0.25 gives about 50 hits in 200; the wide bounds allow for chance, while 0 and 1
    // must hit exactly.
    int low, high;  // hits among 200 requests
  };
  for (const Case c : {Case{0.0, 0, 0}, Case{1.0, 200, 200}, Case{0.25, 25, 75}}) {
    SCOPED_TRACE(c.rate);
    model.Config().rateFault = Fault::NoReply;
    model.Config().faultRate = c.rate;
    int hits = 0;
    for (int i = 0; i < 200; ++i) hits += Exchange(0x05, 0).raw.empty() ? 1 : 0;
    EXPECT_GE(hits, c.low);
    EXPECT_LE(hits, c.high);
  }
}

TEST_F(SimModel, ScriptedFaultsComeBeforeTheRate) {
  model.Config().rateFault = Fault::NoReply;
  model.Config().faultRate = 1.0;
  // None takes up a place in the script: the first request is answered normally in spite of the
  // rate of 1.0. Once both entries are used, the third request falls to the rate and gets no
  // reply.
  model.Config().scriptedFaults = {Fault::None, Fault::ErrorReply2};
  EXPECT_EQ(Exchange(0x05, 0).header->command, 0x05);
  EXPECT_EQ(Exchange(0x05, 0).header->command, 0x00);
  EXPECT_TRUE(Exchange(0x05, 0).raw.empty());
}

// ---------------------------------------------------------------- state file

TEST(SimModelState, EepromAndXflashSurviveARestart) {
  // The pid keeps parallel runs from other build trees apart.
  const std::string path = ::testing::TempDir() + "sim_model_state_" + std::to_string(getpid()) + ".bin";
  {
    SensorModel first;
    ParameterSet set;
    set.power = 321;
    set.rs232Baudrate = 2;
    const auto bytes = EncodeParameterSet(set);
    auto write = MakeFrame(0x03, 0, bytes.data(), 60);
    const uint8_t block[2] = {0xAB, 0xCD};
    // Address 0x1500 is the start of page 5, which is read back below.
    auto flash = MakeFrame(0xB6, 0x1500, block, 2);
    first.Receive(write.data(), write.size(), 0);
    // No output is taken before saving: requests take effect when they are received, not when
    // their reply leaves.
    first.Receive(flash.data(), flash.size(), 0);
    ASSERT_TRUE(first.SaveState(path));
  }
  SensorModel second;
  ASSERT_TRUE(second.LoadState(path));
  EXPECT_EQ(second.Config().eeprom.power, 321);
  // Loading acts like switching the sensor on: the EEPROM set is copied to RAM, and its baud index
  // applies at once.
  EXPECT_EQ(second.Config().ram.power, 321);  // booted from EEPROM
  EXPECT_EQ(second.BaudIndex(), 2);
  EXPECT_EQ(second.XflashPage(5)[0], 0xAB);

  // A damaged file is refused and changes nothing.
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs("not a state file", f);
    std::fclose(f);
  }
  SensorModel third;
  EXPECT_FALSE(third.LoadState(path));
  EXPECT_FALSE(third.LoadState(path + ".missing"));
  // Still the default of 1000, so a refused file must not leave a part of its contents behind.
  EXPECT_EQ(third.Config().eeprom.power, 1000);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace torix::sim
