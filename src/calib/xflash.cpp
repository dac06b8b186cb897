/*
 * Wraps the XFLASH operations as single exchanges over the session's link. Addresses are checked
 * and byte counts capped before a frame goes out, and each call leaves a text in the session's
 * status and returns the link's result. No call erases on behalf of a write or repeats a failed
 * step; order and pauses are the caller's business.
 */
#include "calib/xflash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

std::string Hex(uint16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value));
  return digits;
}

// Keeps a transfer to one page: 600 becomes 512. This also bounds the copy into the caller's
// buffer on a read.
uint16_t Clamp(uint16_t count) { return std::min(count, kXflashMaxTransfer); }

}  // namespace

// 0x1100 lies 0x100 past the base and gives page 1; 0x1180 leaves a remainder and gives -1.
int XflashPageOfAddress(uint16_t address) {
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) return -1;
  const unsigned offset = address - cmd::kXflashBase;
  return offset % 0x100 == 0 ? static_cast<int>(offset / 0x100) : -1;
}

LinkResult XflashReadCalibPage(SensorSession& sensor, uint8_t* dest, uint16_t count) {
  count = Clamp(count);
  LinkResult result = sensor.link.Request(cmd::kReadCalibPage, kXflashCalibPage);
  // A reply shorter than asked for fails: its missing bytes would read as
  // zeros and overwrite a good record.
  if (result && sensor.session.lastHeader.length < count) result = LinkError::ShortReply;
  if (result) {
    // Reached only after a successful exchange and the length check, so a failed read leaves dest
    // as it was.
    std::memcpy(dest, sensor.session.Payload(), count);
    sensor.session.statusText = "Read XFLASH-ADDR: 0x" + Hex(kXflashCalibPage) +
                             " ... Bytes OK: " + std::to_string(count);
  } else {
    sensor.session.statusText = ByTransport(sensor, "XFLASH-Write-Error:Timeout RS232-Line!",
                                         "XFLASH-Write-Error:Timeout TCP-Server-error!");
  }
  ReportStatus(sensor);
  return result;
}

LinkResult XflashWriteCalibPage(SensorSession& sensor, const uint8_t* source, uint16_t count) {
  count = Clamp(count);
  sensor.link.BuildFrame(cmd::kWriteCalibPage, kXflashCalibPage, source, count);
  // Set before the exchange because success only appends to it; a failure replaces the whole text.
  sensor.session.statusText = "WRITE calibration-data to XFLASH ...";
  const LinkResult result = sensor.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count));
  if (result) {
    sensor.session.statusText += " -> Ok!";
  } else {
    sensor.session.statusText = ByTransport(sensor, "CALIB-Write-Error:Timeout RS232-Line!",
                                         "CALIB-Write-Error:Timeout TCP-Server-error!");
  }
  ReportStatus(sensor);
  return result;
}

LinkResult XflashErasePage(SensorSession& sensor, uint16_t address) {
  // Checked first, since the erase works on a whole page and must not be sent for an address
  // inside one.
  const int page = XflashPageOfAddress(address);
  if (page < 0) {
    ReportStatus(sensor, "Erase error: no valid XFLASH-Address");
    return LinkError::BadAddress;
  }
  sensor.session.statusText = "Erase XFLASH-PAGE" + std::to_string(page);
  const LinkResult result = sensor.link.Request(cmd::kXflashErasePage, address);
  if (result) {
    sensor.session.statusText += " -> Ok!";
    ReportStatus(sensor);
    return result;
  }
  ReportStatus(sensor, ByTransport(sensor, "Erase-Error:Timeout RS232-Line!",
                               "Erase-Error:Timeout TCP-Server-error!"));
  return result;
}

// Unlike the erase, a write may start at any word in range, not only at a page start. Addresses
// count words, so a full 512-byte block covers 0x100 of them.
LinkResult XflashWriteBlock(SensorSession& sensor, uint16_t address, const uint8_t* source,
                            uint16_t count) {
  sensor.session.statusText.clear();
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) {
    ReportStatus(sensor, "XFLASH write-error -2:address out of range!");
    return LinkError::BadAddress;
  }
  count = Clamp(count);
  sensor.link.BuildFrame(cmd::kXflashWrite, address, source, count);
  const LinkResult result = sensor.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count));
  if (result) {
    sensor.session.statusText = "Write XFLASH OK Addr=0x" + Hex(address);
  } else {
    sensor.session.statusText = "Write XFLASH Error Addr=0x" + Hex(address);
  }
  ReportStatus(sensor);
  return result;
}

}  // namespace torix
