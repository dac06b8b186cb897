/*
 * Converts a parameter set to and from its 60 bytes. Both directions walk one table of member
 * pointers, so writing and reading cannot disagree about where a field lies; the slope, the one
 * 32-bit field, is handled apart and fills the last four bytes.
 */
#include "protocol/parameter_set.h"

#include <iterator>
#include <type_traits>

#include "protocol/frame.h"

namespace torix {
namespace {

// The 28 word fields in wire order.
template <typename Set, typename Fn>
void ForEachWord(Set& set, Fn fn) {
  using Base = std::remove_const_t<Set>;
  // The position in this table alone fixes the offset: power, entry 0, is at byte 0 and ledSource,
  // entry 27, at byte 54. Swapping two entries changes the format without any compile error.
  uint16_t Base::*fields[] = {
      &Base::power,         &Base::powerMode,      &Base::backgroundMode, &Base::polarity,
      &Base::evalMode,      &Base::evalBegin,      &Base::evalEnd,        &Base::teachValue,
      &Base::upperTolerance, &Base::lowerTolerance, &Base::average,       &Base::extTriggerMode,
      &Base::analogMode,    &Base::ccdOpMode,      &Base::hardwareMode,   &Base::videoThdMode,
      &Base::videoThdFix,   &Base::videoThdAuto,   &Base::rs232Mode,      &Base::rs232Baudrate,
      &Base::filterType,    &Base::analogZoomMode, &Base::intTriggerMode, &Base::triggerPixel,
      &Base::outputMode,    &Base::exposureTime,   &Base::toleranceMode,  &Base::ledSource};
  for (size_t i = 0; i < std::size(fields); ++i) fn(i * 2, set.*fields[i]);
}

}  // namespace

std::array<uint8_t, kParameterSetSize> EncodeParameterSet(const ParameterSet& set) {
  std::array<uint8_t, kParameterSetSize> bytes{};
  ForEachWord(set, [&](size_t offset, uint16_t value) { WriteU16(bytes.data() + offset, value); });
  WriteU32(bytes.data() + 56, set.umSlope);
  return bytes;
}

// The caller must supply 60 readable bytes, since no length is passed.
ParameterSet DecodeParameterSet(const uint8_t* bytes) {
  ParameterSet set;
  ForEachWord(set, [&](size_t offset, uint16_t& value) { value = ReadU16(bytes + offset); });
  set.umSlope = ReadU32(bytes + 56);
  return set;
}

}  // namespace torix
