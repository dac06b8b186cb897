/*
 * Turns the outcome of an exchange into one line naming the place and the cause. NoteExchangeEnd
 * stores the outcome in the session, and LinkFailureCause then reads it back together with
 * receiveBuffer and lastHeader, so the cause must be taken before another exchange overwrites
 * them. A failed TCP connect gets its line from its result code instead.
 */
#include "link/link_failure.h"

#include <cstdio>

#include "platform/transport.h"
#include "protocol/frame.h"

namespace torix {
namespace {

std::string Seconds(double s) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

std::string BadHeaderCause(const LinkSession& s) {
  const uint8_t* header = s.receiveBuffer.data();
  if (header[0] != kSyncByte) {
    char text[48];
    std::snprintf(text, sizeof text, "reply starts with 0x%02X, not 0x55", header[0]);
    return text;
  }
  // A header can pass CheckHeader and still be refused for its length, so this is tested before
  // the checksum is blamed.
  if (const auto h = CheckHeader(header); h && h->length > kMaxPayload) {
    return "reply length " + std::to_string(h->length) + " beyond the buffer";
  }
  return "reply header checksum wrong";
}

}  // namespace

std::string LinkPlace(const LinkSession& s) {
  if (s.transportKind == kTcp) return s.serverAddress + ":" + std::to_string(s.tcpPort);
  return "COM" + std::to_string(s.comPort);
}

std::string LinkFailureCause(const LinkSession& s) {
  const bool tcp = s.transportKind == kTcp;
  std::string cause;
  // Tested before the kind, so a timeout caused by a dropped line reads as a closed connection.
  if (s.lastDropped && s.lastError != LinkError::None) return LinkPlace(s) + ": connection closed";
  switch (s.lastError) {
    case LinkError::None:
    case LinkError::Busy:
    case LinkError::Refused:
    case LinkError::BadAddress:
    case LinkError::PortNotOpened:  // an open's cause is lastCause, set by the open
    case LinkError::NotConnected:
      // Empty without even the place, so WithCause adds no brackets.
      return {};
    case LinkError::Timeout:
      if (tcp && s.tcpConnected <= 0) {
        cause = "connection closed";
      } else {
        cause = "no answer for " + Seconds(tcp ? kTcpWaitS : kReplyTimeoutS) + " s";
      }
      break;
    case LinkError::InputLost: cause = "serial line error: input lost"; break;
    case LinkError::Parity: cause = "serial line error: parity"; break;
    case LinkError::Framing: cause = "serial line error: framing"; break;
    case LinkError::LineFault: cause = "serial line error"; break;
    case LinkError::BadHeader: cause = BadHeaderCause(s); break;
    case LinkError::BadData: cause = "reply data checksum wrong"; break;
    case LinkError::ShortReply:
      // lastHeader already holds the reply's header here, no longer the request's, so this is the
      // length received.
      cause = "reply too short: " + std::to_string(s.lastHeader.length) + " data bytes";
      break;
    case LinkError::InvalidOrder:
    case LinkError::ReduceBaud:
    case LinkError::ErrorReply:
      // ReceiveHeader copies the error reply into lastHeader before it fails, so the parameter is
      // the sensor's own code.
      cause = "error reply " + std::to_string(s.lastHeader.parameter) + " from the sensor";
      break;
    case LinkError::Aborted: cause = "cancelled"; break;
  }
  return LinkPlace(s) + ": " + cause;
}

void NoteExchangeEnd(LinkSession& s, LinkError error, bool dropped) {
  // Both fields must be set before LinkFailureCause runs, since it reads them from the session.
  s.lastError = error;
  s.lastDropped = error != LinkError::None && dropped;
  if (error == LinkError::None) {
    s.lastCause.clear();
  } else {
    s.lastCause = LinkFailureCause(s);
  }
}

std::string TcpConnectCause(const LinkSession& s, int code) {
  std::string cause;
  switch (code) {
    case tcp_error::kFailedToConnect: cause = "connection refused"; break;
    case tcp_error::kUnableToEstablishConnection: cause = "host not reachable"; break;
    case tcp_error::kTimeOutError:
      // Dividing by 1000.0 keeps fractions: 2500 ms would give "2.5", where integer division would
      // give 2.
      cause = "no answer for " + Seconds(kTcpConnectTimeoutMs / 1000.0) + " s";
      break;
    case tcp_error::kConnectionClosed: cause = "connection closed"; break;
    case tcp_error::kInvalidParameter: cause = "not a usable address"; break;
    default: cause = "connect failed (" + std::to_string(code) + ")"; break;
  }
  return LinkPlace(s) + ": " + cause;
}

// "TIMEOUT!" with the cause "COM3: cancelled" gives "TIMEOUT! (COM3: cancelled)".
std::string WithCause(const std::string& text, const std::string& cause) {
  return cause.empty() ? text : text + " (" + cause + ")";
}

}  // namespace torix
