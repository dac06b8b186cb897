// The sensor's 60-byte parameter set: 28 unsigned 16-bit fields and the
// 32-bit slope, little-endian, in this order on the wire and in files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torix {

constexpr size_t kParameterSetSize = 60;

struct ParameterSet {
  uint16_t power = 1000;
  uint16_t powerMode = 0;
  uint16_t backgroundMode = 0;
  uint16_t polarity = 1;
  uint16_t evalMode = 1;
  uint16_t evalBegin = 1;
  uint16_t evalEnd = 1024;
  uint16_t teachValue = 512;
  uint16_t upperTolerance = 100;
  uint16_t lowerTolerance = 100;
  uint16_t average = 1;
  uint16_t extTriggerMode = 0;
  uint16_t analogMode = 0;
  uint16_t ccdOpMode = 0;
  uint16_t hardwareMode = 1;
  uint16_t videoThdMode = 0;
  uint16_t videoThdFix = 40;
  uint16_t videoThdAuto = 70;
  uint16_t rs232Mode = 0;
  uint16_t rs232Baudrate = 4;
  uint16_t filterType = 0;
  uint16_t analogZoomMode = 0;
  uint16_t intTriggerMode = 0;
  uint16_t triggerPixel = 0;
  uint16_t outputMode = 0;
  uint16_t exposureTime = 0;
  uint16_t toleranceMode = 0;
  uint16_t ledSource = 3;
  uint32_t umSlope = 2048000;  // micrometres per pixel x 16384
};

// Byte codec; the 60 bytes are the payload of commands 1 to 4.
std::array<uint8_t, kParameterSetSize> EncodeParameterSet(const ParameterSet& set);
ParameterSet DecodeParameterSet(const uint8_t* bytes);

}  // namespace torix
