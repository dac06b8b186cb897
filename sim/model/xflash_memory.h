// The sensor's data flash: 16 pages of 512 bytes behind word addresses
// 0x1000..0x1FFF (0x100 word addresses, 512 bytes, per page).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/commands.h"

namespace torix::sim {

constexpr size_t kXflashBytes = static_cast<size_t>(cmd::kXflashPages) * cmd::kXflashPageSize;

class XflashMemory {
 public:
  XflashMemory() { bytes_.fill(0xFF); }

  // Page index of a page start address, or -1.
  static int PageOfStart(uint16_t address);
  // Byte offset of a word address inside the memory, or -1 outside it.
  static int ByteOffset(uint16_t address);

  // Sets the whole page to 0xFF. False when the address is no page start.
  bool ErasePage(uint16_t address);
  // Programs a block: each byte becomes old AND new, as flash cells can
  // only go from 1 to 0 (an erased page reads 0xFF). False when the block
  // does not lie inside the memory.
  bool Write(uint16_t address, const uint8_t* data, size_t count);
  // Pointer to the 512 bytes of a page (index 0..15).
  const uint8_t* Page(int page) const { return bytes_.data() + page * cmd::kXflashPageSize; }

  const std::array<uint8_t, kXflashBytes>& Bytes() const { return bytes_; }
  std::array<uint8_t, kXflashBytes>& Bytes() { return bytes_; }

 private:
  std::array<uint8_t, kXflashBytes> bytes_;
};

}  // namespace torix::sim
