#include "calib/calib_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "calib/hw_defines.h"
#include "params/fixed_point.h"
#include "platform/file_access.h"
#include "protocol/frame.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr std::string_view kHeaderTag = "[HEADER]";
constexpr std::string_view kLookupTag = "[LOOKUP]";
constexpr size_t kHeaderWords = 15;  // the header word and seven label/value pairs
constexpr uint16_t kLookupWordsSmall = 1024;
constexpr uint16_t kLookupWordsLarge = 2048;

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (pos < text.size()) {
    while (pos < text.size() && blank(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && !blank(text[pos])) ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
}

// Whole word, decimal, no sign.
std::optional<uint16_t> ToU16(std::string_view word) {
  uint32_t value = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc() || ptr != end || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<double> ToDouble(std::string_view word) {
  double value = 0.0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A 32-bit field from a scaled value; nothing for a value the field cannot
// hold (a negative slope would otherwise wrap to a huge one).
std::optional<uint32_t> ToU32Field(double scaled) {
  const double truncated = std::trunc(scaled);
  if (truncated < 0.0 || truncated > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return TruncateToU32(truncated);
}

// The lookup section fills the table only when it holds exactly the words the
// lookup size asks for; the table is otherwise left all zero.
void ReadLookupSection(const std::vector<std::string_view>& words, uint16_t xfSize,
                       CalibFileContent* content) {
  content->lookupTable.fill(0);
  content->lookupWords = 0;
  if (words.size() != kHeaderWords + 1 + xfSize || words[kHeaderWords] != kLookupTag) return;
  for (size_t i = 0; i < xfSize; ++i) {
    const auto value = ToU16(words[kHeaderWords + 1 + i]);
    if (!value) {
      content->lookupTable.fill(0);
      return;
    }
    WriteU16(content->lookupTable.data() + 2 * i, *value);
  }
  content->lookupWords = xfSize;
}

}  // namespace

uint32_t HwTypeForKey(std::string_view value) {
  return std::string_view(kHwKeyCam512Cl).find(value) != std::string_view::npos ? kHwTypeCam512Cl
                                                                                  : 0;
}

uint32_t ObjectiveCodeForKey(std::string_view value, uint32_t previous) {
  uint32_t code = previous;
  for (const ObjectiveEntry& entry : ObjectiveTable()) {
    if (std::string_view(entry.fileKey).find(value) != std::string_view::npos) code = entry.code;
  }
  return code;
}

bool ParseCalibFile(std::string_view text, const CalibrationRecord& previous,
                    CalibFileContent* content) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty() || words[0].substr(0, kHeaderTag.size()) != kHeaderTag) return false;
  if (words.size() < kHeaderWords) return false;
  // Labels (the odd words) are read and ignored; values follow them.
  const auto serial = ToU16(words[6]);
  const auto xfSize = ToU16(words[8]);
  const auto slope = ToDouble(words[10]);
  const auto distanceMm = ToDouble(words[12]);
  const auto fieldMm = ToDouble(words[14]);
  if (!serial || !xfSize || !slope || !distanceMm || !fieldMm) return false;
  // The sensor keeps its table in four or eight XFLASH pages; any other size
  // would go into its header and name a table it cannot have.
  if (*xfSize != kLookupWordsSmall && *xfSize != kLookupWordsLarge) return false;
  // The file gives whole millimetres: the fraction is dropped before scaling.
  const auto umSlope = ToU32Field(*slope * kSlopeScale);
  const auto distanceUm = ToU32Field(std::trunc(*distanceMm) * 1000.0);
  const auto fieldUm = ToU32Field(std::trunc(*fieldMm) * 1000.0);
  if (!umSlope || !distanceUm || !fieldUm) return false;

  CalibrationRecord r = previous;
  r.hwType = HwTypeForKey(words[2]);
  r.objectiveCode = ObjectiveCodeForKey(words[4], previous.objectiveCode);
  r.serialNo = *serial;
  r.xfSize = *xfSize;
  r.umSlope = *umSlope;
  r.objectDistanceUm = *distanceUm;
  r.fieldSizeUm = *fieldUm;
  content->record = r;
  ReadLookupSection(words, r.xfSize, content);
  return true;
}

FileResult ReadCalibFile(SensorSession& sensor, std::string* path) {
  std::string chosen;
  if (!sensor.observers.calib->ChooseCalibFile(&chosen)) return FileError::NotChosen;
  // Only a regular file of sensible size: a FIFO or a huge file picked by
  // mistake must not block the window.
  const Result<std::string, FileError> text = ReadSmallFile(chosen);
  if (!text) return text.error();
  CalibFileContent content;
  if (!ParseCalibFile(text.value(), sensor.calib.record, &content)) return FileError::BadContent;
  CalibState& calib = sensor.calib;
  calib.record = content.record;
  calib.lookupTable = content.lookupTable;
  calib.lookupWords = content.lookupWords;
  if (path != nullptr) *path = chosen;
  return {};
}

FileResult LoadCalibFile(SensorSession& sensor) {
  CalibState& calib = sensor.calib;
  std::string path;
  if (FileResult read = ReadCalibFile(sensor, &path); !read) {
    calib.calibFileLoaded = 0;
    sensor.observers.calib->CalibFileLoaded(false);
    return read;
  }
  calib.calibFileLoaded = 1;
  calib.calibFilePath = path;
  sensor.observers.calib->CalibFileLoaded(true);
  sensor.observers.calib->CalibRecordChanged(calib.record, calib.record.umSlope / kSlopeScale);
  return {};
}

}  // namespace torix
