#include "calib/xflash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "protocol/commands.h"

namespace torix {
namespace {




void ShowAndKeep(App& app, const std::string& text) {
  app.session.statusText = text;
  ShowStatus(app);
}

std::string Hex(uint16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value));
  return digits;
}

uint16_t Clamp(uint16_t count) { return std::min(count, kXflashMaxTransfer); }

}  // namespace

int XflashPageOfAddress(uint16_t address) {
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) return -1;
  const unsigned offset = address - cmd::kXflashBase;
  return offset % 0x100 == 0 ? static_cast<int>(offset / 0x100) : -1;
}

int32_t XflashReadCalibPage(App& app, uint8_t* dest, uint16_t count) {
  count = Clamp(count);
  int32_t result;
  // A reply shorter than asked for fails: its missing bytes would read as
  // zeros and overwrite a good record.
  if (app.link.Request(cmd::kReadCalibPage, kXflashCalibPage) == 1 &&
      app.session.lastHeader.length >= count) {
    std::memcpy(dest, app.session.Payload(), count);
    app.session.statusText = "Read XFLASH-ADDR: 0x" + Hex(kXflashCalibPage) +
                             " ... Bytes OK: " + std::to_string(count);
    result = 1;
  } else {
    app.session.statusText = ByTransport(app, "XFLASH-Write-Error:Timeout RS232-Line!",
                                         "XFLASH-Write-Error:Timeout TCP-Server-error!");
    result = -1;
  }
  ShowStatus(app);
  return result;
}

int32_t XflashWriteCalibPage(App& app, const uint8_t* source, uint16_t count) {
  count = Clamp(count);
  app.link.BuildFrame(cmd::kWriteCalibPage, kXflashCalibPage, source, count);
  app.session.statusText = "WRITE calibration-data to XFLASH ...";
  int32_t result;
  if (app.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count)) == 1) {
    app.session.statusText += " -> Ok!";
    result = 1;
  } else {
    app.session.statusText = ByTransport(app, "CALIB-Write-Error:Timeout RS232-Line!",
                                         "CALIB-Write-Error:Timeout TCP-Server-error!");
    result = -1;
  }
  ShowStatus(app);
  return result;
}

int32_t XflashErasePage(App& app, uint16_t address) {
  const int page = XflashPageOfAddress(address);
  if (page < 0) {
    ShowAndKeep(app, "Erase error: no valid XFLASH-Address");
    return -1;
  }
  app.session.statusText = "Erase XFLASH-PAGE" + std::to_string(page);
  if (app.link.Request(cmd::kXflashErasePage, address) == 1) {
    app.session.statusText += " -> Ok!";
    ShowStatus(app);
    return 0;
  }
  ShowAndKeep(app, ByTransport(app, "Erase-Error:Timeout RS232-Line!",
                               "Erase-Error:Timeout TCP-Server-error!"));
  return -1;
}

int32_t XflashWriteBlock(App& app, uint16_t address, const uint8_t* source, uint16_t count) {
  app.session.statusText.clear();
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) {
    ShowAndKeep(app, "XFLASH write-error -2:address out of range!");
    return -2;
  }
  count = Clamp(count);
  app.link.BuildFrame(cmd::kXflashWrite, address, source, count);
  int32_t result;
  if (app.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count)) == 1) {
    app.session.statusText = "Write XFLASH OK Addr=0x" + Hex(address);
    result = 1;
  } else {
    app.session.statusText = "Write XFLASH Error Addr=0x" + Hex(address);
    result = -1;
  }
  ShowStatus(app);
  return result;
}

}  // namespace torix
