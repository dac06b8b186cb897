// Readable kinds in test failure messages.
#pragma once

#include <ostream>

#include "link/link_result.h"

namespace torix {

// Turns a LinkError into its enumerator's name, as a string literal nobody frees, and hands that
// name to GoogleTest through PrintTo, so a failed comparison shows Timeout rather than a raw
// value.
inline const char* LinkErrorName(LinkError e) {
  // Without a default label, compilers that check enum switches can warn about an enumerator that
  // has no case.
  switch (e) {
    case LinkError::None: return "None";
    case LinkError::Timeout: return "Timeout";
    case LinkError::InputLost: return "InputLost";
    case LinkError::Parity: return "Parity";
    case LinkError::Framing: return "Framing";
    case LinkError::LineFault: return "LineFault";
    case LinkError::BadHeader: return "BadHeader";
    case LinkError::BadData: return "BadData";
    case LinkError::ShortReply: return "ShortReply";
    case LinkError::InvalidOrder: return "InvalidOrder";
    case LinkError::ReduceBaud: return "ReduceBaud";
    case LinkError::ErrorReply: return "ErrorReply";
    case LinkError::Aborted: return "Aborted";
    case LinkError::Busy: return "Busy";
    case LinkError::BadAddress: return "BadAddress";
    case LinkError::Refused: return "Refused";
    case LinkError::PortNotOpened: return "PortNotOpened";
    case LinkError::NotConnected: return "NotConnected";
  }
  // Reached by a value that matches no case, such as one cast from an integer; the result is never
  // null, so streaming it stays valid.
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in LinkError's own namespace
// with this name and signature.
inline void PrintTo(LinkError e, std::ostream* out) { *out << LinkErrorName(e); }

}  // namespace torix
