#include "monitor/triggered_frames.h"

#include <cstring>

#include "protocol/commands.h"
#include "protocol/frame.h"

namespace torix {

TriggeredScan ScanTriggeredFrame(const uint8_t* data, size_t length) {
  TriggeredScan scan;
  size_t at = 0;
  while (at < length) {
    const void* sync = std::memchr(data + at, kSyncByte, length - at);
    if (sync == nullptr) {
      at = length;  // nothing here can start a frame
      break;
    }
    at = static_cast<size_t>(static_cast<const uint8_t*>(sync) - data);
    if (length - at < kHeaderSize) break;  // the rest of the header is still on its way
    const auto header = CheckHeader(data + at);
    if (!header || header->length > kMaxPayload) {
      ++at;  // a 0x55 inside noise or a payload: look at the next one
      continue;
    }
    if (header->command != cmd::kTriggeredMeasurement) {
      // A reply nobody waits for. Its payload is not waited for either: it
      // holds no 0x55 that starts a valid header, except by rare chance.
      at += kHeaderSize;
      continue;
    }
    const size_t frameSize = kHeaderSize + header->length;
    if (length - at < frameSize) break;  // payload still on its way
    if (!CheckPayload(data + at + kHeaderSize, *header)) {
      // A damaged frame is not a sample; the next frame may begin inside it.
      ++at;
      continue;
    }
    if (header->length < kTriggeredPayloadSize) {
      // Whole but too short to hold a sample: recording it would repeat
      // columns of an earlier frame.
      at += frameSize;
      continue;
    }
    scan.found = true;
    scan.payloadOffset = at + kHeaderSize;
    scan.payloadLength = header->length;
    at += frameSize;
    break;
  }
  scan.consumed = at;
  return scan;
}

}  // namespace torix
