// What became of an operation on the sensor link: done, or the kind of
// failure. The user's text of a failure stays in statusText, where the window
// and torix-cli show it; callers decide on the kind, never on the text.
#pragma once

#include <cstdint>
#include <utility>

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
};

// The outcome with a value on success; Result<> carries none.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(LinkError error) : error_(error) {}     // NOLINT: a kind is a failure

  bool ok() const { return error_ == LinkError::None; }
  explicit operator bool() const { return ok(); }
  LinkError error() const { return error_; }
  // Only meaningful on success.
  const T& value() const { return value_; }

 private:
  T value_{};
  LinkError error_ = LinkError::None;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(LinkError error) : error_(error) {}  // NOLINT: a kind is a failure

  bool ok() const { return error_ == LinkError::None; }
  explicit operator bool() const { return ok(); }
  LinkError error() const { return error_; }

 private:
  LinkError error_ = LinkError::None;
};

using LinkResult = Result<>;

}  // namespace torix
