// What became of an operation on the sensor link: done, or the kind of
// failure.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace torix {

enum class LinkError : uint8_t {
  None,
  Timeout,       // fewer bytes than awaited came in time
  InputLost,     // the port reported lost input (the first of its errors, in the texts' order)
  Parity,        // ... a parity error
  Framing,       // ... a framing error
  LineFault,     // ... another error bit, with no text of its own
  BadHeader,     // bytes that make no valid header, or a length beyond the buffer
  BadData,       // the payload's checksum differs
  ShortReply,    // a valid reply, too short for what was asked
  InvalidOrder,  // the sensor's error reply: unknown command
  ReduceBaud,    // the sensor's error reply: communication error
  ErrorReply,    // the sensor's error reply with another code
  Aborted,       // the wait was given up (disconnect, closing window)
  Busy,          // another exchange holds the link
  BadAddress,    // an XFLASH address the operation cannot use; nothing was sent
  Refused,       // the operation refused to start; nothing was sent
  PortNotOpened,  // the serial port did not open
  NotConnected,   // the TCP server could not be reached
};

// The link's operations are the ones most code calls, so their kind is the
// default: Result<uint16_t> is a link result with a value, Result<> one
// without. Their text stays in statusText, where the window and torix-cli
// show it.
template <class T = void, class Kind = LinkError>
class Result;

using LinkResult = Result<>;

}  // namespace torix
