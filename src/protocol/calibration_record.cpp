/*
 * Converts the calibration record to and from its 28 bytes, field by field at fixed little-endian
 * offsets, so neither padding nor the host's byte order matters; both functions must keep the same
 * offsets.
 */
#include "protocol/calibration_record.h"

#include "protocol/frame.h"

namespace torix {

std::array<uint8_t, kCalibrationRecordSize> EncodeCalibrationRecord(const CalibrationRecord& r) {
  std::array<uint8_t, kCalibrationRecordSize> b{};
  WriteU32(b.data() + 0, r.hwType);
  WriteU32(b.data() + 4, r.objectiveCode);
  WriteU16(b.data() + 8, r.serialNo);
  WriteU16(b.data() + 10, r.xfSize);
  WriteU16(b.data() + 12, r.reservedA);
  WriteU16(b.data() + 14, r.reservedB);
  WriteU32(b.data() + 16, r.umSlope);
  WriteU32(b.data() + 20, r.objectDistanceUm);
  WriteU32(b.data() + 24, r.fieldSizeUm);
  return b;
}

// Needs 28 readable bytes. Values are taken as found, without a range check, and replace the
// defaults of the struct.
CalibrationRecord DecodeCalibrationRecord(const uint8_t* b) {
  CalibrationRecord r;
  r.hwType = ReadU32(b + 0);
  r.objectiveCode = ReadU32(b + 4);
  r.serialNo = ReadU16(b + 8);
  r.xfSize = ReadU16(b + 10);
  r.reservedA = ReadU16(b + 12);
  r.reservedB = ReadU16(b + 14);
  r.umSlope = ReadU32(b + 16);
  r.objectDistanceUm = ReadU32(b + 20);
  r.fieldSizeUm = ReadU32(b + 24);
  return r;
}

}  // namespace torix
