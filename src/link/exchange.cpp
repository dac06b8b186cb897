#include "link/exchange.h"

#include <algorithm>
#include <cstring>

#include "protocol/commands.h"

namespace torix {

void Link::BuildFrame(uint8_t command, uint16_t parameter, const uint8_t* data, uint16_t length) {
  if (busy_) return;  // the waiting exchange still needs transmitBuffer and lastHeader
  length = static_cast<uint16_t>(std::min<size_t>(length, kMaxPayload));
  s_.lastHeader = EncodeFrame(s_.transmitBuffer.data(), command, parameter, data, length);
}

int32_t Link::Request(uint8_t command, uint16_t parameter, const uint8_t* data, uint16_t length) {
  BuildFrame(command, parameter, data, length);
  return ExchangeFrame(static_cast<uint16_t>(kHeaderSize + s_.lastHeader.length));
}

int32_t Link::RequestAtLeast(uint8_t command, uint16_t minLength) {
  if (Request(command) != 1) return -1;
  if (s_.lastHeader.length >= minLength) return 1;
  s_.statusText = kTextBadData;
  return -1;
}

int32_t Link::ExchangeFrame(uint16_t count) {
  if (busy_) return -1;
  struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
  } busy(busy_);
  lastTimedOut_ = false;
  count = static_cast<uint16_t>(std::min<size_t>(count, kFrameBufferSize));
  std::memset(s_.receiveBuffer.data(), 0, s_.receiveBuffer.size());
  if (s_.transportKind == kRs232) {
    platform_.FlushInQ(s_.comPort);
    platform_.FlushOutQ(s_.comPort);
    platform_.ComWrt(s_.comPort, s_.transmitBuffer.data(), count);
  } else {
    s_.bytesAvailable = 0;
    platform_.ClientTCPWrite(s_.tcpHandle, s_.transmitBuffer.data(), count, kTcpTimeoutMs);
  }
  int32_t result = ReceiveHeader();
  if (result == 1 && s_.lastHeader.length != 0) result = ReceivePayload(s_.lastHeader.length);
  return result;
}

Link::WaitResult Link::WaitForBytes(uint32_t needed, double limitS) {
  const double start = platform_.Timer();
  const double deadline = start + limitS;
  const bool serial = s_.transportKind == kRs232;
  // On TCP the callback counts every byte as the pass that brings it runs: a
  // payload that came with its header was taken in the header's last pass,
  // and another pass right after it would find nothing new.
  if (!serial && s_.bytesAvailable >= needed && s_.abortRequested != 1) return WaitResult::Ready;
  // On RS-232 the first pass only takes what is already there: the bytes of
  // a reply may sit in the port's buffer with nothing left to wake the event
  // source. A TCP pass sleeps at once; whatever is on its way wakes it.
  double block = serial ? 0.0 : limitS + kDeadlineMarginS;
  for (;;) {
    platform_.ProcessSystemEvents(block);
    if (serial && s_.serialOpen > 0) {
      s_.bytesAvailable = static_cast<uint32_t>(std::max(0, platform_.GetInQLen(s_.comPort)));
    }
    if (s_.abortRequested == 1) return WaitResult::Aborted;
    if (s_.bytesAvailable >= needed) return WaitResult::Ready;
    const double now = platform_.Timer();
    if (now - start > limitS) return WaitResult::TimedOut;
    // Sleep until something arrives (reply bytes, a click, a closing window)
    // or until just past the deadline; there is nothing to look at before.
    block = deadline - now + kDeadlineMarginS;
  }
}

int Link::ReadSerial(size_t offset, size_t count) {
  if (s_.serialOpen <= 0) return 0;
  const int status = platform_.GetComStat(s_.comPort);
  // The read waits up to the port's own time-out, also after a timed-out
  // wait; never past the end of the receive buffer.
  count = std::min(count, kFrameBufferSize - offset);
  platform_.ComRd(s_.comPort, s_.receiveBuffer.data() + offset, count);
  return status;
}

int32_t Link::FailWithStatus(bool timedOut, int comStatus) {
  lastTimedOut_ = timedOut;
  if (timedOut) s_.statusText = kTextTimeout;
  if (comStatus & com_status::kInputLost) s_.statusText += kTextInputLost;
  if (comStatus & com_status::kParity) s_.statusText += kTextParity;
  if (comStatus & com_status::kFraming) s_.statusText += kTextFraming;
  return -1;
}

int32_t Link::ReceiveHeader() {
  const bool serial = s_.transportKind == kRs232;
  const double deadline = platform_.Timer() + (serial ? kReplyTimeoutS : kTcpWaitS);
  // lastHeader holds the frame sent until a valid reply header replaces it.
  const bool skipTriggered = s_.lastHeader.command != cmd::kTriggeredMeasurement;
  for (;;) {
    const WaitResult wait = WaitForBytes(kHeaderSize, RemainingUntil(deadline));
    if (wait == WaitResult::Aborted) return -1;
    const bool timedOut = wait == WaitResult::TimedOut;
    const int status = serial ? ReadSerial(0, kHeaderSize) : 0;
    if (timedOut || status > 0) return FailWithStatus(timedOut, status);

    const auto header = CheckHeader(s_.receiveBuffer.data());
    // A length beyond the receive buffer can never be read safely: refuse the
    // reply as a broken header instead of waiting for it.
    if (!header || header->length > kMaxPayload) {
      s_.statusText = kTextBadHeader;
      return -1;
    }
    // A sensor in its triggered output mode sends a measurement frame at each
    // trigger, asked or not; one may come just before the reply. It is nobody's
    // reply: drop it whole and wait on for the reply within the same time.
    if (skipTriggered && header->command == cmd::kTriggeredMeasurement) {
      const int32_t skipped = SkipUnaskedFrame(header->length, deadline);
      if (skipped != 1) return skipped;
      continue;
    }
    s_.lastHeader.command = header->command;
    s_.lastHeader.parameter = header->parameter;
    s_.lastHeader.length = header->length;
    s_.lastHeader.payloadCrc = header->payloadCrc;

    if (header->command == cmd::kErrorReply) {
      if (header->parameter == cmd::kErrorInvalidCommand) s_.statusText = kTextInvalidOrder;
      if (header->parameter == cmd::kErrorCommunication) s_.statusText = kTextReduceBaud;
      return -1;
    }
    return 1;
  }
}

double Link::RemainingUntil(double deadline) {
  return std::max(0.0, deadline - platform_.Timer());
}

int32_t Link::SkipUnaskedFrame(uint16_t payloadLength, double deadline) {
  const bool serial = s_.transportKind == kRs232;
  const size_t frameSize = kHeaderSize + payloadLength;
  // On RS-232 the header has left the queue already; on TCP the whole frame
  // sits at the front of the receive buffer.
  const uint32_t needed = serial ? payloadLength : static_cast<uint32_t>(frameSize);
  if (needed > 0) {
    const WaitResult wait = WaitForBytes(needed, RemainingUntil(deadline));
    if (wait == WaitResult::Aborted) return -1;
    const bool timedOut = wait == WaitResult::TimedOut;
    const int status = serial ? ReadSerial(kHeaderSize, payloadLength) : 0;
    if (timedOut || status > 0) return FailWithStatus(timedOut, status);
  }
  uint8_t* buffer = s_.receiveBuffer.data();
  if (serial) {
    std::memset(buffer, 0, frameSize);
  } else {
    // What came after the frame moves to the front; the bytes it leaves are
    // cleared again, so a short reply still reads zeros beyond its end.
    const size_t held = std::min<size_t>(s_.bytesAvailable, kFrameBufferSize);
    std::memmove(buffer, buffer + frameSize, held - frameSize);
    std::memset(buffer + held - frameSize, 0, frameSize);
    s_.bytesAvailable = static_cast<uint32_t>(held - frameSize);
  }
  return 1;
}

int32_t Link::ReceivePayload(uint16_t length) {
  if (length > kMaxPayload) {
    s_.statusText = kTextBadHeader;
    return -1;
  }
  const bool serial = s_.transportKind == kRs232;
  const uint32_t needed = serial ? length : length + static_cast<uint32_t>(kHeaderSize);
  const WaitResult wait = WaitForBytes(needed, serial ? kReplyTimeoutS : kTcpWaitS);
  if (wait == WaitResult::Aborted) return -1;
  const bool timedOut = wait == WaitResult::TimedOut;
  const int status = serial ? ReadSerial(kHeaderSize, length) : 0;
  if (timedOut || status > 0) return FailWithStatus(timedOut, status);

  const uint16_t checked = std::min<uint16_t>(s_.lastHeader.length, kMaxPayload);
  if (Crc8(s_.receiveBuffer.data(), kHeaderSize, checked) != s_.lastHeader.payloadCrc) {
    s_.statusText = kTextBadData;
    return -1;
  }
  return 1;
}

int Link::OnTcpEvent(unsigned handle, TcpEvent event) {
  switch (event) {
    case TcpEvent::Connect:
      break;
    case TcpEvent::Disconnect:
      s_.statusText = kTextServerClosed;
      s_.tcpHandle = 0;
      s_.tcpConnected = 0;
      break;
    case TcpEvent::DataReady: {
      const size_t room = kFrameBufferSize - std::min<size_t>(s_.bytesAvailable, kFrameBufferSize);
      if (room == 0) break;
      const int got = platform_.ClientTCPRead(handle, s_.receiveBuffer.data() + s_.bytesAvailable,
                                              room, kTcpTimeoutMs);
      if (got > 0) s_.bytesAvailable += static_cast<uint32_t>(got);
      break;
    }
  }
  return 0;
}

}  // namespace torix
