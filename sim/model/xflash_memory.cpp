#include "sim/model/xflash_memory.h"

#include <algorithm>

namespace torix::sim {

int XflashMemory::PageOfStart(uint16_t address) {
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) return -1;
  const int offset = address - cmd::kXflashBase;
  return offset % 0x100 == 0 ? offset / 0x100 : -1;
}

int XflashMemory::ByteOffset(uint16_t address) {
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) return -1;
  return (address - cmd::kXflashBase) * 2;
}

bool XflashMemory::ErasePage(uint16_t address) {
  const int page = PageOfStart(address);
  if (page < 0) return false;
  auto start = bytes_.begin() + page * cmd::kXflashPageSize;
  std::fill(start, start + cmd::kXflashPageSize, uint8_t{0xFF});
  return true;
}

bool XflashMemory::Write(uint16_t address, const uint8_t* data, size_t count) {
  const int offset = ByteOffset(address);
  if (offset < 0 || static_cast<size_t>(offset) + count > bytes_.size()) return false;
  // Programming flash can only clear bits; setting them again takes an
  // erase. A write over old data without one keeps old AND new.
  uint8_t* cell = bytes_.data() + offset;
  for (size_t i = 0; i < count; ++i) cell[i] &= data[i];
  return true;
}

}  // namespace torix::sim
