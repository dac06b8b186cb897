// The record file: a header of eight lines and one tab-separated line per
// sample, in Windows-1252 with CR LF line ends, so a spreadsheet on the line
// engineer's PC reads it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "platform/system_port.h"

namespace torix {

inline constexpr const char* kRecordFileDefaultName = "RECORD.DAT";

// What the header says about a recording.
struct RecordHeaderValues {
  SystemPort::DateTime start{};
  double intervalS = 0.0;      // 0 for triggered recording
  int sampleCount = 0;
  uint32_t umSlope = 0;        // micrometres per pixel x 16384
  uint32_t objectDistanceUm = 0;
  uint32_t fieldSizeUm = 0;
};

// "MM-DD-YYYY" and "HH:MM:SS" (24-hour).
std::string FormatRecordDate(const SystemPort::DateTime& t);
std::string FormatRecordTime(const SystemPort::DateTime& t);

// The eight header lines, byte for byte.
std::string FormatRecordHeader(const RecordHeaderValues& values);

// One sample's columns.
struct RecordSample {
  SystemPort::DateTime time{};
  uint16_t measValue = 0;
  uint16_t leftEdge = 0;
  uint16_t rightEdge = 0;
  uint16_t edgeCount = 0;
  uint32_t measValueUm = 0;
};

// Longest data line: time, four 16-bit columns and the millimetres of a
// 32-bit micrometre value, with tabs and CR LF.
inline constexpr size_t kRecordLineCapacity = 96;

// Writes one data line into `out` (no allocation: this runs per sample) and
// returns its length.
size_t FormatRecordLine(const RecordSample& sample, char (&out)[kRecordLineCapacity]);

// Whether a recording may go to path: refused at the start when it could
// not be written (a folder, FIFO or device, a file or folder the user may
// not write), before the sensor is asked for anything.
FileResult CheckRecordFile(const std::string& path);
// Starts the record file with its header and first data line. A regular
// file already there is replaced whole, only now that there is a sample to
// keep: a recording that fails before it leaves the last one as it was; a
// link keeps pointing at it.
FileResult CreateRecordFile(const std::string& path, std::string_view headerAndFirstLine);
// Appends one data line, whole or not at all; the file is opened and closed
// again, so every line written stays whatever ends the program.
FileResult AppendRecordLine(const std::string& path, std::string_view line);

}  // namespace torix
