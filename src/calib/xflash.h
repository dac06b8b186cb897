// Access to the sensor's XFLASH memory: the calibration page, page erase and
// raw block writes. Each operation is one exchange and reports its outcome as
// the status.
#pragma once

#include <cstdint>

#include "link/link_result.h"

namespace torix {

struct SensorSession;

// Page 1 holds the calibration record; one transfer carries at most a page.
constexpr uint16_t kXflashCalibPage = 0x1100;
constexpr uint16_t kXflashMaxTransfer = 512;

// Reads the first `count` (at most 512) bytes of the calibration page into
// dest (untouched on failure; a shorter reply fails with ShortReply).
LinkResult XflashReadCalibPage(SensorSession& sensor, uint8_t* dest, uint16_t count);
// Writes `count` (at most 512) bytes to the calibration page.
LinkResult XflashWriteCalibPage(SensorSession& sensor, const uint8_t* source, uint16_t count);
// Erases the page starting at `address`; an address that is no page start
// fails with BadAddress (nothing is sent then).
LinkResult XflashErasePage(SensorSession& sensor, uint16_t address);
// Writes `count` (at most 512) bytes at a word address 0x1000..0x1FFF; an
// address out of range fails with BadAddress (nothing is sent then).
LinkResult XflashWriteBlock(SensorSession& sensor, uint16_t address, const uint8_t* source,
                            uint16_t count);

// Page number 0..15 of a page start address, -1 for any other address.
int XflashPageOfAddress(uint16_t address);

}  // namespace torix
