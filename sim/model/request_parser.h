// Cuts the byte stream from the PC into request frames the way the sensor's
// receiver does: bytes before a sync byte are skipped, a partial frame waits
// for its rest, and a frame with a broken checksum is reported so the sensor
// can answer it with a communication error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/frame.h"

namespace torix::sim {

struct ParsedRequest {
  enum class Kind { Valid, BadHeader, BadPayload };
  Kind kind = Kind::Valid;
  FrameHeader header;            // meaningful for Valid and BadPayload
  std::vector<uint8_t> payload;  // Valid only
};

class RequestParser {
 public:
  void Feed(const uint8_t* data, size_t count);
  // The next complete request, or nothing while more bytes are needed.
  std::optional<ParsedRequest> Next();
  void Clear();
  size_t Buffered() const { return buffer_.size(); }

 private:
  std::vector<uint8_t> buffer_;
  // One broken header is reported per run of bad bytes: after it the parser
  // hunts byte by byte for the next sync byte, and every 0x55 inside the
  // broken frame would otherwise raise another error reply.
  bool badHeaderReported_ = false;
};

}  // namespace torix::sim
