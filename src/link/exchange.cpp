#include "link/exchange.h"

#include <algorithm>
#include <cstring>

#include "link/link_failure.h"
#include "protocol/commands.h"

namespace torix {

void Link::BuildFrame(uint8_t command, uint16_t parameter, const uint8_t* data, uint16_t length) {
  if (busy_) return;  // the waiting exchange still needs transmitBuffer and lastHeader
  length = static_cast<uint16_t>(std::min<size_t>(length, kMaxPayload));
  s_.lastHeader = EncodeFrame(s_.transmitBuffer.data(), command, parameter, data, length);
}

LinkResult Link::Request(uint8_t command, uint16_t parameter, const uint8_t* data,
                         uint16_t length) {
  BuildFrame(command, parameter, data, length);
  return ExchangeFrame(static_cast<uint16_t>(kHeaderSize + s_.lastHeader.length));
}

LinkResult Link::RequestAtLeast(uint8_t command, uint16_t minLength) {
  if (LinkResult done = Request(command); !done) return done;
  if (s_.lastHeader.length >= minLength) return {};
  s_.statusText = kTextBadData;
  NoteExchangeEnd(s_, LinkError::ShortReply, false);
  return LinkError::ShortReply;
}

LinkResult Link::ExchangeFrame(uint16_t count) {
  if (busy_) return LinkError::Busy;
  struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
  } busy(busy_);
  count = static_cast<uint16_t>(std::min<size_t>(count, kFrameBufferSize));
  std::memset(s_.receiveBuffer.data(), 0, s_.receiveBuffer.size());
  Transport& transport = ActiveTransport();
  // Bytes waiting although every reply was taken came unasked.
  if (!replyDue_ && transport.IsOpen() && transport.BytesAvailable() > 0) streamHeard_ = true;
  // Bytes still waiting from an earlier exchange would pass for the reply.
  transport.Discard();
  transport.Write(s_.transmitBuffer.data(), count);
  if (frameLog_ != nullptr) frameLog_->Frame(FrameDirection::Sent, s_.transmitBuffer.data(), count);
  LinkResult result = ReceiveHeader();
  if (result && s_.lastHeader.length != 0) result = ReceivePayload(s_.lastHeader.length);
  replyDue_ = !result;
  NoteExchangeEnd(s_, result.error(), transport.Dropped());
  return result;
}

bool Link::ListenForStream(double listenS) {
  Transport& transport = ActiveTransport();
  transport.DiscardInput();
  const bool heard = WaitForBytes(transport, kHeaderSize + 1, listenS) == WaitResult::Ready;
  transport.DiscardInput();
  if (heard) {
    streamHeard_ = true;
    replyDue_ = false;
  }
  return heard;
}

Link::WaitResult Link::WaitForBytes(Transport& transport, uint32_t needed, double limitS) {
  const double start = platform_.Timer();
  const double deadline = start + limitS;
  // Bytes that came with what was read before (a payload right behind its
  // header) are taken at once: there is nothing to wait for.
  if (!s_.abortRequested) {
    const size_t there = std::min(transport.BytesAvailable(), kFrameBufferSize);
    if (there >= needed) {
      s_.bytesAvailable = static_cast<uint32_t>(there);
      return WaitResult::Ready;
    }
  }
  // The look above took in what the port's buffer held, so the first pass
  // may sleep: what is missing wakes the event source when it comes. Only an
  // abort already asked for needs a pass that does not sleep.
  double block = s_.abortRequested ? 0.0 : limitS + kDeadlineMarginS;
  for (;;) {
    transport.WaitForInput(block);
    s_.bytesAvailable = static_cast<uint32_t>(std::min(transport.BytesAvailable(), kFrameBufferSize));
    if (s_.abortRequested) return WaitResult::Aborted;
    if (s_.bytesAvailable >= needed) return WaitResult::Ready;
    const double now = platform_.Timer();
    if (now - start > limitS) return WaitResult::TimedOut;
    // Sleep until something arrives (reply bytes, a click, a closing window)
    // or until just past the deadline; there is nothing to look at before.
    block = deadline - now + kDeadlineMarginS;
  }
}

int Link::ReadInto(Transport& transport, size_t offset, size_t count) {
  const int status = transport.TakeLineStatus();
  // A serial read waits up to the port's own time-out, also after a
  // timed-out wait; never past the end of the receive buffer.
  count = std::min(count, kFrameBufferSize - offset);
  transport.Read(s_.receiveBuffer.data() + offset, count);
  return status;
}

namespace {
// The line's error bits in the order the status text names them; the first
// one present is the kind the exchange reports.
struct LineFault {
  int bit;
  const char* text;
  LinkError kind;
};
constexpr LineFault kLineFaults[] = {
    {com_status::kInputLost, kTextInputLost, LinkError::InputLost},
    {com_status::kParity, kTextParity, LinkError::Parity},
    {com_status::kFraming, kTextFraming, LinkError::Framing},
};
}  // namespace

LinkResult Link::FailWithStatus(bool timedOut, int comStatus) {
  LinkError kind = timedOut ? LinkError::Timeout : LinkError::LineFault;
  if (timedOut) s_.statusText = kTextTimeout;
  for (const LineFault& fault : kLineFaults) {
    if ((comStatus & fault.bit) == 0) continue;
    s_.statusText += fault.text;
    if (kind == LinkError::LineFault) kind = fault.kind;
  }
  return kind;
}

LinkResult Link::ReceiveHeader() {
  Transport& transport = ActiveTransport();
  const double deadline = platform_.Timer() + transport.ReplyWaitS();
  // lastHeader holds the frame sent until a valid reply header replaces it.
  const bool skipTriggered = s_.lastHeader.command != cmd::kTriggeredMeasurement;
  for (;;) {
    const WaitResult wait = WaitForBytes(transport, kHeaderSize, RemainingUntil(deadline));
    if (wait == WaitResult::Aborted) return LinkError::Aborted;
    const bool timedOut = wait == WaitResult::TimedOut;
    const int status = ReadInto(transport, 0, kHeaderSize);
    if (timedOut || status > 0) return FailWithStatus(timedOut, status);

    auto header = CheckHeader(s_.receiveBuffer.data());
    if ((!header || header->length > kMaxPayload) && streamHeard_ && transport.IsOpen()) {
      if (LinkResult found = FindHeaderInStream(transport, deadline); !found) return found;
      header = CheckHeader(s_.receiveBuffer.data());
    }
    // A length beyond the receive buffer can never be read safely: refuse the
    // reply as a broken header instead of waiting for it.
    if (!header || header->length > kMaxPayload) {
      LogReceived(kHeaderSize);
      s_.statusText = kTextBadHeader;
      return LinkError::BadHeader;
    }
    // A sensor in its triggered output mode sends a measurement frame at each
    // trigger, asked or not; one may come just before the reply. It is nobody's
    // reply: drop it whole and wait on for the reply within the same time.
    if (skipTriggered && header->command == cmd::kTriggeredMeasurement) {
      if (LinkResult skipped = SkipUnaskedFrame(transport, header->length, deadline); !skipped) {
        return skipped;
      }
      continue;
    }
    s_.lastHeader.command = header->command;
    s_.lastHeader.parameter = header->parameter;
    s_.lastHeader.length = header->length;
    s_.lastHeader.payloadCrc = header->payloadCrc;

    // A reply with a payload is logged once the payload is there too.
    if (header->length == 0 || header->command == cmd::kErrorReply) LogReceived(kHeaderSize);
    if (header->command == cmd::kErrorReply) {
      if (header->parameter == cmd::kErrorInvalidCommand) {
        s_.statusText = kTextInvalidOrder;
        return LinkError::InvalidOrder;
      }
      if (header->parameter == cmd::kErrorCommunication) {
        s_.statusText = kTextReduceBaud;
        return LinkError::ReduceBaud;
      }
      return LinkError::ErrorReply;
    }
    return {};
  }
}

LinkResult Link::FindHeaderInStream(Transport& transport, double deadline) {
  uint8_t* window = s_.receiveBuffer.data();
  const uint8_t asked = s_.lastHeader.command;
  for (;;) {
    // Seven of the eight bytes stay: the next one decides.
    std::memmove(window, window + 1, kHeaderSize - 1);
    const WaitResult wait = WaitForBytes(transport, 1, RemainingUntil(deadline));
    if (wait == WaitResult::Aborted) return LinkError::Aborted;
    const int status = transport.TakeLineStatus();
    // A byte announced and not handed over is a line that gave out.
    const bool timedOut =
        wait == WaitResult::TimedOut || transport.Read(window + kHeaderSize - 1, 1) != 1;
    if (timedOut || status > 0) return FailWithStatus(timedOut, status);
    // Stream bytes take any value, 0x55 among them, and one in 256 windows
    // passes the checksum by chance: only a header that also answers the
    // request (or is an error reply or a triggered frame) ends the search.
    const auto header = CheckHeader(window);
    if (header && header->length <= kMaxPayload &&
        (header->command == asked || header->command == cmd::kErrorReply ||
         header->command == cmd::kTriggeredMeasurement)) {
      return {};
    }
  }
}

void Link::LogReceived(size_t count) {
  if (frameLog_ != nullptr) frameLog_->Frame(FrameDirection::Received, s_.receiveBuffer.data(), count);
}

double Link::RemainingUntil(double deadline) {
  return std::max(0.0, deadline - platform_.Timer());
}

LinkResult Link::SkipUnaskedFrame(Transport& transport, uint16_t payloadLength, double deadline) {
  // The header has left the stream already; its payload follows.
  if (payloadLength > 0) {
    const WaitResult wait = WaitForBytes(transport, payloadLength, RemainingUntil(deadline));
    if (wait == WaitResult::Aborted) return LinkError::Aborted;
    const bool timedOut = wait == WaitResult::TimedOut;
    const int status = ReadInto(transport, kHeaderSize, payloadLength);
    if (timedOut || status > 0) return FailWithStatus(timedOut, status);
  }
  LogReceived(kHeaderSize + payloadLength);
  // Cleared again, so a short reply still reads zeros beyond its end.
  std::memset(s_.receiveBuffer.data(), 0, kHeaderSize + payloadLength);
  return {};
}

LinkResult Link::ReceivePayload(uint16_t length) {
  if (length > kMaxPayload) {
    s_.statusText = kTextBadHeader;
    return LinkError::BadHeader;
  }
  Transport& transport = ActiveTransport();
  const WaitResult wait = WaitForBytes(transport, length, transport.ReplyWaitS());
  if (wait == WaitResult::Aborted) return LinkError::Aborted;
  const bool timedOut = wait == WaitResult::TimedOut;
  const int status = ReadInto(transport, kHeaderSize, length);
  if (timedOut || status > 0) return FailWithStatus(timedOut, status);
  LogReceived(kHeaderSize + length);

  const uint16_t checked = std::min<uint16_t>(s_.lastHeader.length, kMaxPayload);
  if (Crc8(s_.receiveBuffer.data(), kHeaderSize, checked) != s_.lastHeader.payloadCrc) {
    s_.statusText = kTextBadData;
    return LinkError::BadData;
  }
  return {};
}

}  // namespace torix
