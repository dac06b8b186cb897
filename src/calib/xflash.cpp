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

LinkResult XflashReadCalibPage(App& app, uint8_t* dest, uint16_t count) {
  count = Clamp(count);
  LinkResult result = app.link.Request(cmd::kReadCalibPage, kXflashCalibPage);
  // A reply shorter than asked for fails: its missing bytes would read as
  // zeros and overwrite a good record.
  if (result && app.session.lastHeader.length < count) result = LinkError::ShortReply;
  if (result) {
    std::memcpy(dest, app.session.Payload(), count);
    app.session.statusText = "Read XFLASH-ADDR: 0x" + Hex(kXflashCalibPage) +
                             " ... Bytes OK: " + std::to_string(count);
  } else {
    app.session.statusText = ByTransport(app, "XFLASH-Write-Error:Timeout RS232-Line!",
                                         "XFLASH-Write-Error:Timeout TCP-Server-error!");
  }
  ShowStatus(app);
  return result;
}

LinkResult XflashWriteCalibPage(App& app, const uint8_t* source, uint16_t count) {
  count = Clamp(count);
  app.link.BuildFrame(cmd::kWriteCalibPage, kXflashCalibPage, source, count);
  app.session.statusText = "WRITE calibration-data to XFLASH ...";
  const LinkResult result = app.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count));
  if (result) {
    app.session.statusText += " -> Ok!";
  } else {
    app.session.statusText = ByTransport(app, "CALIB-Write-Error:Timeout RS232-Line!",
                                         "CALIB-Write-Error:Timeout TCP-Server-error!");
  }
  ShowStatus(app);
  return result;
}

LinkResult XflashErasePage(App& app, uint16_t address) {
  const int page = XflashPageOfAddress(address);
  if (page < 0) {
    ShowAndKeep(app, "Erase error: no valid XFLASH-Address");
    return LinkError::BadAddress;
  }
  app.session.statusText = "Erase XFLASH-PAGE" + std::to_string(page);
  const LinkResult result = app.link.Request(cmd::kXflashErasePage, address);
  if (result) {
    app.session.statusText += " -> Ok!";
    ShowStatus(app);
    return result;
  }
  ShowAndKeep(app, ByTransport(app, "Erase-Error:Timeout RS232-Line!",
                               "Erase-Error:Timeout TCP-Server-error!"));
  return result;
}

LinkResult XflashWriteBlock(App& app, uint16_t address, const uint8_t* source, uint16_t count) {
  app.session.statusText.clear();
  if (address < cmd::kXflashBase || address > cmd::kXflashLast) {
    ShowAndKeep(app, "XFLASH write-error -2:address out of range!");
    return LinkError::BadAddress;
  }
  count = Clamp(count);
  app.link.BuildFrame(cmd::kXflashWrite, address, source, count);
  const LinkResult result = app.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize + count));
  if (result) {
    app.session.statusText = "Write XFLASH OK Addr=0x" + Hex(address);
  } else {
    app.session.statusText = "Write XFLASH Error Addr=0x" + Hex(address);
  }
  ShowStatus(app);
  return result;
}

}  // namespace torix
