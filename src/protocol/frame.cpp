/*
 * Builds and checks protocol frames. EncodeFrame writes the header around the payload and seals
 * both with a table-driven CRC. A receiver runs CheckHeader first, because CheckPayload relies on
 * the length and checksum from the header it returns.
 */
#include "protocol/frame.h"

#include <cstring>

namespace torix {
namespace {

constexpr std::array<uint8_t, 256> BuildCrc8Table() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t reg = static_cast<uint8_t>(i);
    // Works one bit at a time from the lowest; entry 1 ends as 0x5E.
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 1) ? static_cast<uint8_t>((reg >> 1) ^ 0x8C) : static_cast<uint8_t>(reg >> 1);
    }
    table[static_cast<size_t>(i)] = reg;
  }
  return table;
}

}  // namespace

const std::array<uint8_t, 256> kCrc8Table = BuildCrc8Table();

uint8_t Crc8(const uint8_t* buffer, size_t start, size_t count,
             const std::array<uint8_t, 256>& table) {
  uint8_t reg = kEmptyCrc;
  for (size_t i = 0; i < count; ++i) reg = table[reg ^ buffer[start + i]];
  return reg;
}

FrameHeader EncodeFrame(uint8_t* buffer, uint8_t command, uint16_t parameter,
                        const uint8_t* data, uint16_t length) {
  buffer[0] = kSyncByte;
  buffer[1] = command;
  WriteU16(buffer + 2, parameter);
  WriteU16(buffer + 4, length);
  buffer[6] = kEmptyCrc;
  if (length != 0) {
    // The data may already lie behind the header in this buffer, hence memmove, but must not reach
    // into the header bytes written above.
    std::memmove(buffer + kHeaderSize, data, length);
    buffer[6] = Crc8(buffer, kHeaderSize, length);
  }
  // Comes last, since it covers the payload checksum in byte 6.
  buffer[7] = Crc8(buffer, 0, 7);
  return FrameHeader{kSyncByte, command, parameter, length, buffer[6], buffer[7]};
}

std::vector<uint8_t> MakeFrame(uint8_t command, uint16_t parameter, const uint8_t* data,
                               uint16_t length) {
  std::vector<uint8_t> frame(kHeaderSize + length);
  EncodeFrame(frame.data(), command, parameter, data, length);
  return frame;
}

std::optional<FrameHeader> CheckHeader(const uint8_t* header) {
  // Running the CRC over its own value looks up entry 0, which is 0.
  if (header[0] != kSyncByte || Crc8(header, 0, kHeaderSize) != 0) return std::nullopt;
  return FrameHeader{header[0], header[1], ReadU16(header + 2), ReadU16(header + 4), header[6],
                     header[7]};
}

bool CheckPayload(const uint8_t* payload, const FrameHeader& header) {
  if (header.length == 0) return true;
  return Crc8(payload, 0, header.length) == header.payloadCrc;
}

}  // namespace torix
