// One command frame out, one reply frame in: the only way the program talks
// to the sensor.
#pragma once

#include <cstdint>

#include "link/link_result.h"
#include "link/link_session.h"
#include "link/platform_transports.h"
#include "platform/frame_log.h"
#include "platform/system_port.h"
#include "platform/transport.h"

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

class Link {
 public:
  Link(SystemPort& platform, LinkSession& session)
      : platform_(platform), s_(session), serial_(platform, session), tcp_(platform, session) {}

  // Assembles a frame in transmitBuffer and records it as lastHeader.
  void BuildFrame(uint8_t command, uint16_t parameter, const uint8_t* data = nullptr,
                  uint16_t length = 0);
  // Writes `count` bytes of transmitBuffer and waits for the reply.
  // Done: a valid reply is in receiveBuffer/lastHeader. Failed: statusText
  // says why, the kind says what happened.
  LinkResult ExchangeFrame(uint16_t count);
  LinkResult ReceiveHeader();
  LinkResult ReceivePayload(uint16_t length);
  // The serial port and the TCP conversation, for the connection code.
  SerialTransport& Serial() { return serial_; }
  TcpTransport& Tcp() { return tcp_; }
  // The transport the session's kind names: exchanges go over it.
  Transport& ActiveTransport() {
    return s_.transportKind == kRs232 ? static_cast<Transport&>(serial_) : tcp_;
  }

  // BuildFrame + ExchangeFrame for the common request forms.
  LinkResult Request(uint8_t command, uint16_t parameter = 0, const uint8_t* data = nullptr,
                     uint16_t length = 0);
  // A header-only request whose reply must carry at least `minLength`
  // payload bytes: a shorter one, however valid its checksum, is a damaged
  // frame and fails the exchange (the cleared buffer would pass its missing
  // bytes off as zeros) with ShortReply.
  LinkResult RequestAtLeast(uint8_t command, uint16_t minLength);

  // True while an exchange waits for its reply, or while a connection is
  // opened and its sensor identified. The waits run callbacks, and none of
  // them may start a second exchange on the same buffers: a frame built or
  // exchanged meanwhile is refused (ExchangeFrame fails with Busy and leaves
  // statusText alone), and the callers say "Link busy ..." instead of
  // sending.
  bool Busy() const { return busy_ || connecting_; }
  // True while a connection is opened and identified (see ConnectingScope).
  bool Connecting() const { return connecting_; }

  // Marks the link as being set up for the life of the scope: the connect
  // waits and the identification's exchanges are one sequence, and nothing
  // else may talk to the sensor in between.
  class ConnectingScope {
   public:
    explicit ConnectingScope(Link& link) : link_(link), outer_(link.connecting_) {
      link_.connecting_ = true;
    }
    ~ConnectingScope() { link_.connecting_ = outer_; }
    ConnectingScope(const ConnectingScope&) = delete;
    ConnectingScope& operator=(const ConnectingScope&) = delete;

   private:
    Link& link_;
    bool outer_;
  };

  // A sensor in a streaming output mode sends values by itself, between and
  // before the replies, and a reply's header may come behind a few of those
  // bytes. Once such bytes were heard on the link (waiting before a request,
  // while no reply was due), a reply's header is looked for among them: byte
  // by byte, on the sync byte and the header checksum. A sensor that only
  // answers never gets that far, so its replies are judged by their first
  // eight bytes alone.
  bool HeardStream() const { return streamHeard_; }
  // A new link starts with nothing heard.
  void ForgetStream() {
    streamHeard_ = false;
    replyDue_ = false;
  }
  // Drops what was received, then listens up to `listenS` for bytes nobody
  // asked for: more than a header's worth is a sensor that streams, and from
  // then on replies are looked for among its bytes. False when it stayed
  // quiet (or the wait was aborted).
  bool ListenForStream(double listenS);

  // Every frame sent and received is reported here; nullptr: none.
  void SetFrameLog(FrameLog* log) { frameLog_ = log; }
  // A frame the sensor sent on its own and the caller took off the line
  // (a triggered sample) goes into the same log as the exchanged ones.
  void LogUnaskedFrame(const uint8_t* bytes, size_t count) {
    if (frameLog_ != nullptr) frameLog_->Frame(FrameDirection::Received, bytes, count);
  }

  LinkSession& Session() { return s_; }

 private:
  enum class WaitResult { Ready, TimedOut, Aborted };
  // Waits until `needed` bytes are available on the transport.
  WaitResult WaitForBytes(Transport& transport, uint32_t needed, double limitS);
  // After a wait: takes the line status and reads `count` bytes to `offset`.
  int ReadInto(Transport& transport, size_t offset, size_t count);
  LinkResult FailWithStatus(bool timedOut, int comStatus);
  // Seconds left until `deadline`, never negative.
  double RemainingUntil(double deadline);
  // Reads and drops an unasked frame whose valid header is in receiveBuffer;
  // fails when its payload did not come in time or the wait was aborted.
  LinkResult SkipUnaskedFrame(Transport& transport, uint16_t payloadLength, double deadline);
  // Moves the header window one byte on until it holds a reply's header; a
  // streaming sensor's bytes may come first. False when the deadline passed
  // or the line failed (statusText set), or the wait was aborted.
  LinkResult FindHeaderInStream(Transport& transport, double deadline);
  // Reports the first `count` bytes of receiveBuffer as a received frame.
  void LogReceived(size_t count);

  SystemPort& platform_;
  LinkSession& s_;
  SerialTransport serial_;
  TcpTransport tcp_;
  FrameLog* frameLog_ = nullptr;
  bool busy_ = false;
  bool connecting_ = false;
  bool streamHeard_ = false;
  // The last exchange failed: what waits before the next request may be
  // the rest of its reply rather than bytes sent unasked.
  bool replyDue_ = false;
};

}  // namespace torix
