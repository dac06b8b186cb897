// Access to the sensor's XFLASH memory: the calibration page, page erase and
// raw block writes. Each operation is one exchange and shows its outcome in
// statusLine.
#pragma once

#include <cstdint>

namespace torix {

struct App;

// Page 1 holds the calibration record; one transfer carries at most a page.
constexpr uint16_t kXflashCalibPage = 0x1100;
constexpr uint16_t kXflashMaxTransfer = 512;

// Reads the first `count` (at most 512) bytes of the calibration page into
// dest; 1 or -1 (dest untouched on failure).
int32_t XflashReadCalibPage(App& app, uint8_t* dest, uint16_t count);
// Writes `count` (at most 512) bytes to the calibration page; 1 or -1.
int32_t XflashWriteCalibPage(App& app, const uint8_t* source, uint16_t count);
// Erases the page starting at `address`; 0 on success (sic), -1 on failure
// or for an address that is no page start (nothing is sent then).
int32_t XflashErasePage(App& app, uint16_t address);
// Writes `count` (at most 512) bytes at a word address 0x1000..0x1FFF;
// 1, -1, or -2 for an address out of range (nothing is sent then).
int32_t XflashWriteBlock(App& app, uint16_t address, const uint8_t* source, uint16_t count);

// Page number 0..15 of a page start address, -1 for any other address.
int XflashPageOfAddress(uint16_t address);

}  // namespace torix
