#include "monitor/record_file.h"

#include <charconv>
#include <cstdio>

#include "platform/file_access.h"

namespace torix {
namespace {

// Windows-1252: the micro sign is the single byte B5.
constexpr const char kSlopeLabel[] = "SLOPE-VALUE [\xB5m/pixel]:\t";
constexpr const char kColumnLine[] = "TIME\t\tM-VALUE\tE-LEFT\tE-RIGHT\tEDGES\tM-VAL[mm]\r\n";
constexpr const char kLineEnd[] = "\r\n";

// Plain decimal text, shortest that reads back to the same value. Fixed
// notation even for large values, and never the decimal comma of a locale:
// the file must read the same on every PC.
void AppendNumber(std::string& out, double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  out.append(text, result.ptr);
  out += kLineEnd;
}

char* PutText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  return at;
}

char* PutInt(char* at, char* end, int value) {
  return std::to_chars(at, end, value).ptr;
}

}  // namespace

std::string FormatRecordDate(const SystemPort::DateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string FormatRecordTime(const SystemPort::DateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string FormatRecordHeader(const RecordHeaderValues& v) {
  std::string out;
  out += "DATE:\t" + FormatRecordDate(v.start) + kLineEnd;
  out += "TIME:\t" + FormatRecordTime(v.start) + kLineEnd;
  out += "TIME-INCREMENT[s]:\t";
  AppendNumber(out, v.intervalS);
  out += "NUMBER OF SAMPLES:\t";
  AppendNumber(out, v.sampleCount);
  out += kSlopeLabel;
  // The slope is fixed-point with 14 fraction bits: 24576 is written as 1.5.
  AppendNumber(out, static_cast<double>(v.umSlope) / 16384.0);
  out += "OBJECT-DISTANCE [mm]:\t";
  AppendNumber(out, static_cast<double>(v.objectDistanceUm) / 1000.0);
  out += "FIELD-SIZE [mm]:\t";
  AppendNumber(out, static_cast<double>(v.fieldSizeUm) / 1000.0);
  out += kColumnLine;
  return out;
}

size_t FormatRecordLine(const RecordSample& s, char (&out)[kRecordLineCapacity]) {
  char* const end = out + kRecordLineCapacity;
  const SystemPort::DateTime& t = s.time;
  char* at = out;
  for (int part : {t.hour, t.minute, t.second}) {
    const int twoDigits = ((part % 100) + 100) % 100;
    *at++ = static_cast<char>('0' + twoDigits / 10);
    *at++ = static_cast<char>('0' + twoDigits % 10);
    *at++ = ':';
  }
  at[-1] = '\t';
  for (int column : {int{s.measValue}, int{s.leftEdge}, int{s.rightEdge}, int{s.edgeCount}}) {
    at = PutInt(at, end, column);
    *at++ = '\t';
  }
  at = std::to_chars(at, end, static_cast<double>(s.measValueUm) / 1000.0,
                     std::chars_format::fixed, 6)
           .ptr;
  at = PutText(at, kLineEnd);
  return static_cast<size_t>(at - out);
}

FileResult CheckRecordFile(const std::string& path) { return CheckReplaceable(path); }

FileResult CreateRecordFile(const std::string& path, std::string_view headerAndFirstLine) {
  // A file the user may not write stays refused, although a rename could
  // replace it: every later line is appended to it.
  if (FileResult check = CheckReplaceable(path); !check) return check;
  return ReplaceFile(path, headerAndFirstLine);
}

FileResult AppendRecordLine(const std::string& path, std::string_view line) {
  return AppendWhole(path, line);
}

}  // namespace torix
