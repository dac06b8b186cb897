// One command frame out, one reply frame in: the only way the program talks
// to the sensor.
#pragma once

#include <cstdint>

#include "link/link_session.h"
#include "platform/platform.h"

namespace torix {

// Status texts of the exchange.
inline constexpr const char* kTextTimeout = "TIMEOUT!";
inline constexpr const char* kTextInputLost = " COMM ERROR: INPUT LOST!";
inline constexpr const char* kTextParity = " COMM ERROR: PARITY!";
inline constexpr const char* kTextFraming = " COMM ERROR: FRAMING!";
inline constexpr const char* kTextBadHeader = "ATTENTION! RECEIVED HEADER FRAME IS INCORRECT!";
inline constexpr const char* kTextBadData = "ATTENTION! RECEIVED DATA FRAME IS INCORRECT!";
inline constexpr const char* kTextInvalidOrder = "INVALIDE ORDER NUMBER!";
inline constexpr const char* kTextReduceBaud = "COMM ERROR! YOU MAY REDUCE BAUDRATE!";
inline constexpr const char* kTextServerClosed = "SERVER HAS CLOSED CONNECTION!";

class Link {
 public:
  Link(Platform& platform, LinkSession& session) : platform_(platform), s_(session) {}

  // Assembles a frame in transmitBuffer and records it as lastHeader.
  void BuildFrame(uint8_t command, uint16_t parameter, const uint8_t* data = nullptr,
                  uint16_t length = 0);
  // Writes `count` bytes of transmitBuffer and waits for the reply.
  // 1 = valid reply in receiveBuffer/lastHeader, -1 = failure (statusText says why).
  int32_t ExchangeFrame(uint16_t count);
  int32_t ReceiveHeader();
  int32_t ReceivePayload(uint16_t length);
  // TCP client callback: data-ready fills receiveBuffer, disconnect drops the link.
  int OnTcpEvent(unsigned handle, TcpEvent event);
  TcpCallback TcpCallbackFn() {
    return [this](unsigned handle, TcpEvent event) { return OnTcpEvent(handle, event); };
  }

  // BuildFrame + ExchangeFrame for the common request forms.
  int32_t Request(uint8_t command, uint16_t parameter = 0, const uint8_t* data = nullptr,
                  uint16_t length = 0);

  // True while an exchange waits for its reply. The wait runs callbacks, and
  // none of them may start a second exchange on the same buffers: a frame
  // built or exchanged meanwhile is refused (ExchangeFrame gives -1 and
  // leaves statusText alone).
  bool Busy() const { return busy_; }

  LinkSession& Session() { return s_; }
  Platform& Ui() { return platform_; }

 private:
  enum class WaitResult { Ready, TimedOut, Aborted };
  // Waits until `needed` bytes are available (RS-232: polls the input queue).
  WaitResult WaitForBytes(uint32_t needed, double limitS);
  // RS-232 after a wait: reads the status word and `count` bytes to `offset`.
  int ReadSerial(size_t offset, size_t count);
  int32_t FailWithStatus(bool timedOut, int comStatus);

  Platform& platform_;
  LinkSession& s_;
  bool busy_ = false;
};

}  // namespace torix
