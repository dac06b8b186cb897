// Reading a record file back: the header and every sample, for the
// recording viewer. A recording that was cut short (the program or the
// machine died while a line was being written) keeps every whole line; a
// line that is not a sample is named and left out, never read as a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torix {

struct RecordHeader {
  std::string date;               // as written, "MM-DD-YYYY"
  std::string time;               // as written, "HH:MM:SS"
  double intervalS = 0.0;         // 0: triggered by the sensor
  double plannedSamples = 0.0;    // the count the recording was started with
  double slopeUmPerPixel = 0.0;   // 0: the sensor had no calibration
  double objectDistanceMm = 0.0;
  double fieldSizeMm = 0.0;
};

// The samples as columns: the viewer draws and counts a million of them.
struct RecordSamples {
  std::vector<double> timeS;      // from the start of the recording, ascending
  std::vector<int32_t> clockS;    // the line's time of day, in seconds
  std::vector<double> pixels;     // M-VALUE
  std::vector<double> mm;         // M-VAL[mm], the sensor's own conversion
  std::vector<uint16_t> leftEdge;
  std::vector<uint16_t> rightEdge;
  std::vector<uint16_t> edges;
  std::vector<size_t> lineNumber;  // the sample's line in the file, from 1

  size_t size() const { return pixels.size(); }
};

struct Recording {
  bool isRecord = false;       // false: `problem` says why nothing was read
  std::string problem;
  RecordHeader header;
  RecordSamples samples;
  // What was left out, in the user's words; empty for a clean file.
  std::vector<std::string> notes;
  bool lastLineCut = false;
  size_t skippedLines = 0;     // data lines that are not samples (the cut one too)
};

// Largest record file the viewer reads: a million samples take about 36 MB.
inline constexpr size_t kMaxRecordFileBytes = size_t{512} << 20;

// Reads the text of a record file (Windows-1252, CR LF; LF alone is taken too).
Recording ParseRecordText(std::string_view text);
// Reads the file; a file that cannot be read, is no regular file or is too
// large comes back with isRecord false and the reason.
Recording ReadRecordFile(const std::string& path);

// "HH:MM:SS" of a time of day in seconds.
std::string FormatClock(int32_t secondOfDay);

}  // namespace torix
