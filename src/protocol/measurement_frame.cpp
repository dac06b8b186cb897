/*
 * Maps the 40-byte measurement record to and from its struct through one shared list of offsets,
 * so reading and writing cannot drift apart. Decoding is an overlay onto a blank frame.
 */
#include "protocol/measurement_frame.h"

#include <algorithm>
#include <cstring>

#include "protocol/frame.h"

namespace torix {
namespace {

// Byte offset of each field, in wire order.
template <typename Fn>
void ForEachField(MeasurementFrame& f, Fn&& fn) {
  fn(0, f.leftEdge);
  fn(2, f.rightEdge);
  fn(4, f.measValue);
  fn(6, f.edgeCount);
  fn(8, f.measValueUm);
  fn(12, f.reference);
  fn(14, f.sideTest1);
  fn(16, f.sideTest2);
  fn(18, f.maxValue);
  fn(20, f.minValue);
  fn(22, f.inputState);
  fn(24, f.reserved1);
  fn(26, f.darkPixels);
  fn(28, f.actualPower);
  fn(30, f.toleranceWindow);
  fn(32, f.actualExposure);
  fn(34, f.reserved2);
  fn(36, f.cycleTime);
}

}  // namespace

MeasurementBytes EncodeMeasurementFrame(const MeasurementFrame& frame) {
  MeasurementBytes b{};
  // ForEachField takes a mutable reference, so the const input is copied.
  MeasurementFrame copy = frame;
  ForEachField(copy, [&b](size_t offset, auto& field) {
    // Chosen at compile time by field width: measValueUm and cycleTime take four bytes, the others
    // two.
    if constexpr (sizeof field == 4) {
      WriteU32(b.data() + offset, field);
    } else {
      WriteU16(b.data() + offset, field);
    }
  });
  return b;
}

MeasurementFrame DecodeMeasurementFrame(const uint8_t* payload, size_t length) {
  MeasurementBytes b{};
  std::memcpy(b.data(), payload, std::min(length, kMeasurementFrameSize));
  MeasurementFrame frame;
  OverlayMeasurementBytes(frame, b.data(), b.size());
  return frame;
}

void OverlayMeasurementBytes(MeasurementFrame& frame, const uint8_t* bytes, size_t length) {
  // Starting from the frame's current bytes keeps what the input does not cover: 12 bytes replace
  // leftEdge through measValueUm, and reference onward stays.
  MeasurementBytes b = EncodeMeasurementFrame(frame);
  std::memcpy(b.data(), bytes, std::min(length, kMeasurementFrameSize));
  ForEachField(frame, [&b](size_t offset, auto& field) {
    if constexpr (sizeof field == 4) {
      field = ReadU32(b.data() + offset);
    } else {
      field = ReadU16(b.data() + offset);
    }
  });
}

}  // namespace torix
