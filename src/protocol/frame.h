// Frame format shared by the program and the simulated sensor: an 8-byte
// header (sync 0x55, command, parameter, length, payload CRC, header CRC),
// little-endian, followed by the payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace torix {

constexpr uint8_t kSyncByte = 0x55;
constexpr size_t kHeaderSize = 8;
constexpr size_t kFrameBufferSize = 4096;
constexpr size_t kMaxPayload = kFrameBufferSize - kHeaderSize;  // 4088
constexpr uint8_t kEmptyCrc = 0xAA;

struct FrameHeader {
  uint8_t sync = kSyncByte;
  uint8_t command = 1;
  uint16_t parameter = 0;
  uint16_t length = 0;
  uint8_t payloadCrc = 0;
  uint8_t headerCrc = 0;
};

// CRC-8, polynomial 0x31 reflected (0x8C), register starting at 0xAA.
extern const std::array<uint8_t, 256> kCrc8Table;
uint8_t Crc8(const uint8_t* buffer, size_t start, size_t count,
             const std::array<uint8_t, 256>& table = kCrc8Table);

// Assembles header and payload into `buffer` (at least 8 + length bytes) and
// returns the header it wrote.
FrameHeader EncodeFrame(uint8_t* buffer, uint8_t command, uint16_t parameter,
                        const uint8_t* data, uint16_t length);
// The same into a fresh byte vector (simulator, tests).
std::vector<uint8_t> MakeFrame(uint8_t command, uint16_t parameter, const uint8_t* data = nullptr,
                               uint16_t length = 0);

// A header is valid when its first byte is 0x55 and the CRC over all eight
// bytes, its own checksum included, is 0.
std::optional<FrameHeader> CheckHeader(const uint8_t* header);
bool CheckPayload(const uint8_t* payload, const FrameHeader& header);

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace torix
