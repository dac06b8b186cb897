// The 40-byte measurement record of the reply to command 0x08, and its codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace torix {

inline constexpr size_t kMeasurementFrameSize = 40;

// Little-endian on the wire, no padding, in this order.
struct MeasurementFrame {
  uint16_t leftEdge = 0;        // first edge, pixels; 0 when there is none
  uint16_t rightEdge = 0;       // second edge, pixels; 0 when there is none
  uint16_t measValue = 0;       // the value, pixels (what it is follows evalMode)
  uint16_t edgeCount = 0;       // 0, 1, or 2 and more
  uint32_t measValueUm = 0;     // the value in micrometres, converted by the sensor
  uint16_t reference = 0;       // the sensor's setpoint, pixels
  uint16_t sideTest1 = 0;       // one edge: below sideTest2 means the shadow lies right of it
  uint16_t sideTest2 = 0;
  uint16_t maxValue = 0;        // extremes the analog output works with
  uint16_t minValue = 0;        // pixelCount - 1: no minimum yet
  uint16_t inputState = 0;      // IN0, IN1 and the housing button, coded
  uint16_t reserved1 = 0;
  uint16_t darkPixels = 0;      // what the internal trigger compares
  uint16_t actualPower = 0;     // 0..1000, the light power in use
  uint16_t toleranceWindow = 0; // the sensor's own tolerance, pixels, both sides
  uint16_t actualExposure = 0;  // microseconds
  uint16_t reserved2 = 0;
  uint32_t cycleTime = 0;       // the sensor's evaluation cycle, microseconds

  uint16_t ToleranceWindow() const { return toleranceWindow; }
  bool operator==(const MeasurementFrame&) const = default;
};

using MeasurementBytes = std::array<uint8_t, kMeasurementFrameSize>;

MeasurementBytes EncodeMeasurementFrame(const MeasurementFrame& frame);
// The first `length` bytes (at most 40) of a reply's payload; fields the
// reply did not carry are 0, never left from an earlier frame.
MeasurementFrame DecodeMeasurementFrame(const uint8_t* payload, size_t length);
// Overwrites only the fields the first `length` bytes cover (a triggered
// frame carries the first 12); the others keep their values.
void OverlayMeasurementBytes(MeasurementFrame& frame, const uint8_t* bytes, size_t length);

}  // namespace torix
