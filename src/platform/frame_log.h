// Where the link reports every frame it sends and receives, for a log the
// user switches on to see what went over the line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torix {

enum class FrameDirection { Sent, Received };

class FrameLog {
 public:
  virtual ~FrameLog() = default;
  // The whole frame as it went out or came in: header and payload.
  virtual void Frame(FrameDirection direction, const uint8_t* bytes, size_t count) = 0;
};

}  // namespace torix
