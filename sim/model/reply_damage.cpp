#include "sim/model/reply_damage.h"

#include <iterator>

#include "protocol/frame.h"

namespace torix::sim {
namespace {

// Stray bytes of the GarbageBefore fault; none of them is a sync byte.
constexpr uint8_t kGarbage[] = {0x00, 0xFF, 0x13, 0x37, 0xA5};

}  // namespace

void DamageReply(std::vector<uint8_t>& frame, Fault fault) {
  if (frame.size() < kHeaderSize) return;
  const uint16_t length = ReadU16(&frame[4]);
  switch (fault) {
    case Fault::BadHeaderCrc:
      frame[7] ^= 0xFF;
      break;
    case Fault::BadPayloadCrc:
      // A header-only reply has no payload check to fail; it goes out intact.
      if (length > 0) {
        frame[6] ^= 0xFF;
        frame[7] = Crc8(frame.data(), 0, 7);
      }
      break;
    case Fault::WrongSync:
      // Checksum kept valid: only the sync byte gives the frame away.
      frame[0] = 0x5A;
      frame[7] = Crc8(frame.data(), 0, 7);
      break;
    case Fault::TruncatedPayload:
      // Half the payload; a header-only reply loses half its header instead.
      frame.resize(length > 0 ? kHeaderSize + length / 2 : kHeaderSize / 2);
      break;
    case Fault::OversizeLength:
      // 4089 bytes announced, checksum valid: the payload can never fit.
      frame.resize(kHeaderSize);
      frame[4] = static_cast<uint8_t>((kMaxPayload + 1) & 0xFF);
      frame[5] = static_cast<uint8_t>((kMaxPayload + 1) >> 8);
      frame[7] = Crc8(frame.data(), 0, 7);
      break;
    case Fault::GarbageBefore:
      frame.insert(frame.begin(), std::begin(kGarbage), std::end(kGarbage));
      break;
    default:
      break;
  }
}

}  // namespace torix::sim
