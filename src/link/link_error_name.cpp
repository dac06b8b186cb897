/*
 * Maps each link failure kind to a fixed short text for log lines. The texts are string literals,
 * so the returned pointer stays valid and the caller frees nothing.
 */
#include "link/link_error_name.h"

namespace torix {

const char* LinkErrorName(LinkError error) {
  switch (error) {
    case LinkError::None: return "ok";
    case LinkError::Timeout: return "timeout";
    case LinkError::InputLost: return "input lost";
    case LinkError::Parity: return "parity error";
    case LinkError::Framing: return "framing error";
    case LinkError::LineFault: return "line fault";
    case LinkError::BadHeader: return "bad header";
    case LinkError::BadData: return "bad checksum";
    case LinkError::ShortReply: return "short reply";
    case LinkError::InvalidOrder: return "invalid order";
    case LinkError::ReduceBaud: return "reduce baud";
    case LinkError::ErrorReply: return "error reply";
    case LinkError::Aborted: return "aborted";
    case LinkError::Busy: return "busy";
    case LinkError::BadAddress: return "bad address";
    case LinkError::Refused: return "refused";
    case LinkError::PortNotOpened: return "port not opened";
    case LinkError::NotConnected: return "not connected";
  }
  // Reached by a value that matches no case. Without a default label, a compiler that warns about
  // unhandled enumerators can point out a kind left without a name.
  return "unknown";
}

}  // namespace torix
