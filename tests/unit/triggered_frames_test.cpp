/*
 * Checks that ScanTriggeredFrame picks triggered measurements out of a byte stream containing
 * noise, other replies and damaged frames. Small builders make frames and join them into streams,
 * and Scan replays a stream through a growing buffer, erasing what each call reports as consumed.
 * Each good frame carries a distinct number, so a lost, repeated or reordered frame shows up in
 * the returned list. The remaining tests call the scanner directly to pin down how many bytes it
 * consumes when a frame is incomplete or absent.
 */
#include "monitor/triggered_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"

namespace torix {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Triggered(uint16_t measValue, uint16_t length = kTriggeredPayloadSize) {
  Bytes payload(length, 0);
  // The value fills payload bytes 4 and 5, so a shorter payload, such as the 4-byte one below,
  // stays all zero instead of being written past its end.
  if (length >= 6) WriteU16(&payload[4], measValue);
  return MakeFrame(cmd::kTriggeredMeasurement, 0, payload.data(), length);
}

Bytes Other(uint8_t command, uint16_t length) {
  Bytes payload(length, 0x55);  // sync bytes in the payload must not fool the scan
  return MakeFrame(command, 0, payload.data(), length);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Feeds the stream in chunks of `chunk` bytes into a buffer the way the
// recorder does, and returns the measurement values of the frames found.
std::vector<uint16_t> Scan(const Bytes& stream, size_t chunk, size_t* left = nullptr) {
  std::vector<uint16_t> values;
  Bytes buffer;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = std::min(chunk, stream.size() - at);
    buffer.insert(buffer.end(), stream.begin() + at, stream.begin() + at + n);
    for (;;) {
      const TriggeredScan scan = ScanTriggeredFrame(buffer.data(), buffer.size());
      if (scan.found) {
        EXPECT_GE(scan.payloadLength, kTriggeredPayloadSize);
        // Read before the erase below, because payloadOffset counts from the current start of the
        // buffer.
        values.push_back(ReadU16(buffer.data() + scan.payloadOffset + 4));
      }
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(scan.consumed));
      // One chunk can complete several frames, so scanning goes on until a call finds none; that
      // last call may still have consumed noise.
      if (!scan.found) break;
    }
  }
  if (left) *left = buffer.size();
  return values;
}

TEST(TriggeredFrames, FindsEveryGoodFrameWhateverSurroundsIt) {
  Bytes badHeader = Triggered(901);
  badHeader[7] ^= 0x01;
  Bytes badPayload = Triggered(902);
  // Byte 4 of the payload, behind the 8-byte header: the header stays valid and only the payload
  // check can reject the frame.
  badPayload[8 + 4] ^= 0xFF;
  Bytes wrongSync = Triggered(903);
  wrongSync[0] = 0x56;
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"clean", Join({Triggered(1), Triggered(2)}), {1, 2}},
      {"noise before and between", Join({{0x00, 0x55, 0x13, 0xFF}, Triggered(1), {0x55, 0x55}, Triggered(2)}), {1, 2}},
      {"late replies in between", Join({Other(cmd::kMeasurement, 40), Triggered(1), Other(cmd::kVideo, 512), Triggered(2)}), {1, 2}},
      {"header-only frame", Join({Other(cmd::kEcho, 0), Triggered(3)}), {3}},
      {"bad header checksum", Join({badHeader, Triggered(4)}), {4}},
      {"bad payload checksum is not a sample", Join({badPayload, Triggered(5)}), {5}},
      {"wrong sync byte", Join({wrongSync, Triggered(6)}), {6}},
      {"too short to be a sample", Join({Triggered(7, 4), Triggered(8)}), {8}},
      {"longer payload keeps its first bytes", Join({Triggered(9, 40), Triggered(10)}), {9, 10}},
      {"frame cut into by a broken one", Join({Bytes(badPayload.begin(), badPayload.begin() + 10), Triggered(11)}), {11}},
  };
  for (const Case& c : cases) {
    // Chunks of 7 are shorter than the 8-byte header, so headers arrive split; chunks of 1 stop at
    // every possible boundary.
    for (size_t chunk : {c.stream.size(), size_t{1}, size_t{7}}) {
      size_t left = 0;
      EXPECT_EQ(Scan(c.stream, chunk, &left), c.expected) << c.name << ", chunks of " << chunk;
      EXPECT_EQ(left, 0u) << c.name << ", chunks of " << chunk;
    }
  }
}

TEST(TriggeredFrames, WaitsForTheRestOfAFrame) {
  const Bytes frame = Triggered(42);
  const Bytes stream = Join({{0x01, 0x02}, frame});
  // The cuts leave one sync byte, a complete header without payload, and a frame lacking its last
  // byte.
  for (size_t cut : {size_t{3}, size_t{2 + 8}, stream.size() - 1}) {
    const TriggeredScan scan = ScanTriggeredFrame(stream.data(), cut);
    EXPECT_FALSE(scan.found) << cut;
    EXPECT_EQ(scan.consumed, 2u) << "only the noise is dropped, cut at " << cut;
  }
  const TriggeredScan whole = ScanTriggeredFrame(stream.data(), stream.size());
  EXPECT_TRUE(whole.found);
  EXPECT_EQ(whole.payloadOffset, 2u + kHeaderSize);
  EXPECT_EQ(whole.consumed, stream.size());
}

TEST(TriggeredFrames, NoiseWithoutSyncIsDroppedWhole) {
  const Bytes noise(100, 0xA5);
  const TriggeredScan scan = ScanTriggeredFrame(noise.data(), noise.size());
  EXPECT_FALSE(scan.found);
  EXPECT_EQ(scan.consumed, noise.size());
  // An empty buffer may come with a null pointer and consumes nothing.
  EXPECT_EQ(ScanTriggeredFrame(nullptr, 0).consumed, 0u);
}

}  // namespace
}  // namespace torix
