// Finding the frames the sensor sends on its own at each IN0 trigger
// (command 0x12) in a stream that may also hold late replies, other frames
// and line noise. Pure: bytes in, the position of the next whole valid frame
// out; the caller drops what was consumed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torix {

// A triggered frame carries the first 12 bytes of a measurement frame:
// both edges, the value, the edge count and the value in micrometres.
inline constexpr size_t kTriggeredPayloadSize = 12;

struct TriggeredScan {
  // Bytes at the front the caller may drop: noise, frames of other commands,
  // and the found frame itself.
  size_t consumed = 0;
  // True when a whole valid 0x12 frame ends at `consumed`.
  bool found = false;
  size_t payloadOffset = 0;
  size_t payloadLength = 0;
};

// Scans data[0 .. length). Resynchronises on a sync byte 0x55 that starts a
// header with a valid checksum; a header of another command is skipped (its
// payload is scanned like noise), and so is a 0x12 frame whose payload
// checksum fails or that is too short to hold a sample. Stops at the first
// found frame, or where more bytes are needed to decide.
TriggeredScan ScanTriggeredFrame(const uint8_t* data, size_t length);

}  // namespace torix
