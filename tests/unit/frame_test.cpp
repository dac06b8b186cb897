/*
 * Holds the frame builder to wire bytes written out in full, then feeds built frames, whole and
 * damaged, to the header and payload checks. Since the checks take their input from the builder,
 * the byte-exact examples are what tie both sides to the wire format.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/frame.h"

namespace torix {
namespace {

// Entry 128 is the reflected polynomial itself: its one set bit reaches the low end only at the
// eighth shift, so 0x8C is applied once.
TEST(Crc8, TableMatchesOneWireCrc) {
  EXPECT_EQ(kCrc8Table[0], 0x00);
  EXPECT_EQ(kCrc8Table[1], 0x5E);
  EXPECT_EQ(kCrc8Table[2], 0xBC);
  EXPECT_EQ(kCrc8Table[128], 0x8C);
  EXPECT_EQ(kCrc8Table[255], 0x35);
}

// The 0xAA of an empty range is also byte 6 of a frame without payload.
TEST(Crc8, EmptyRangeIsAaAndFrameWithOwnCrcIsZero) {
  const uint8_t none[1] = {0};
  EXPECT_EQ(Crc8(none, 0, 0), 0xAA);
  const auto frame = MakeFrame(0x05, 0);
  EXPECT_EQ(Crc8(frame.data(), 0, 8), 0);
}

struct WorkedExample {
  uint8_t command;
  uint16_t parameter;
  std::vector<uint8_t> payload;
  std::vector<uint8_t> wire;
};

TEST(BuildFrame, WorkedExamplesAreByteExact) {
  const WorkedExample examples[] = {
      {0x05, 0x0000, {}, {0x55, 0x05, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x3C}},
      {0x0D, 0x0123, {}, {0x55, 0x0D, 0x23, 0x01, 0x00, 0x00, 0xAA, 0xA4}},
      {0x17, 0x1100, {0x61, 0x62, 0x63},
       {0x55, 0x17, 0x00, 0x11, 0x03, 0x00, 0xDE, 0xC3, 0x61, 0x62, 0x63}},
  };
  for (const auto& ex : examples) {
    const auto frame = MakeFrame(ex.command, ex.parameter, ex.payload.data(),
                                 static_cast<uint16_t>(ex.payload.size()));
    EXPECT_EQ(frame, ex.wire) << "command " << int(ex.command);
  }
}

TEST(BuildFrame, LittleEndianParameterAndLength) {
  // 512 is 0x0200, so bytes 4 and 5 must be 00 02; a length below 256 would not show swapped
  // bytes.
  std::vector<uint8_t> payload(512, 0x11);
  const auto frame = MakeFrame(0xB6, 0x1100, payload.data(), 512);
  EXPECT_EQ(frame[2], 0x00);
  EXPECT_EQ(frame[3], 0x11);
  EXPECT_EQ(frame[4], 0x00);
  EXPECT_EQ(frame[5], 0x02);
}

TEST(CheckHeader, NeedsSyncByteAndZeroCrc) {
  auto good = MakeFrame(0x0A, 0x1234);
  auto header = CheckHeader(good.data());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->command, 0x0A);
  EXPECT_EQ(header->parameter, 0x1234);

  auto badCrc = good;
  badCrc[7] ^= 0x01;
  EXPECT_FALSE(CheckHeader(badCrc.data()));

  // A first byte other than 0x55 with a checksum recomputed to pass.
  auto badSync = good;
  badSync[0] = 0x54;
  // Byte 7 covers the seven bytes before it, so after this only the sync byte can be the reason
  // for refusal.
  badSync[7] = Crc8(badSync.data(), 0, 7);
  ASSERT_EQ(Crc8(badSync.data(), 0, 8), 0);
  EXPECT_FALSE(CheckHeader(badSync.data()));
}

TEST(CheckPayload, ComparesAgainstHeaderCrc) {
  const uint8_t data[3] = {0x61, 0x62, 0x63};
  auto frame = MakeFrame(0x17, 0x1100, data, 3);
  auto header = *CheckHeader(frame.data());
  EXPECT_TRUE(CheckPayload(frame.data() + 8, header));
  header.payloadCrc ^= 0xFF;
  EXPECT_FALSE(CheckPayload(frame.data() + 8, header));
  // An empty range has the checksum 0xAA, so passing with 0x00 shows that the checksum is not
  // compared when the length is 0.
  FrameHeader empty{};
  empty.length = 0;
  empty.payloadCrc = 0x00;
  EXPECT_TRUE(CheckPayload(frame.data(), empty));
}

}  // namespace
}  // namespace torix
