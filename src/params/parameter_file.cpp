#include "params/parameter_file.h"

#include <cctype>

#include "platform/file_access.h"

namespace torix {
namespace {

// Keys in file order, each with the other spelling some files carry. When a
// file holds both spellings, the key read second wins.
struct ParaKey {
  const char* key;
  uint16_t ParameterSet::*field;
  const char* older;  // another spelling of the key, or none
  bool olderFirst;    // read the other spelling before `key`
};
constexpr ParaKey kKeys[] = {
    {"Power", &ParameterSet::power, nullptr, false},
    {"Power-Mode", &ParameterSet::powerMode, nullptr, false},
    {"Background-Mode", &ParameterSet::backgroundMode, nullptr, false},
    {"Polarity", &ParameterSet::polarity, nullptr, false},
    {"Eval-Mode", &ParameterSet::evalMode, nullptr, false},
    {"Eval-Begin", &ParameterSet::evalBegin, nullptr, false},
    {"Eval-End", &ParameterSet::evalEnd, nullptr, false},
    {"Teach-Value", &ParameterSet::teachValue, nullptr, false},
    {"Upper-Tolerance", &ParameterSet::upperTolerance, nullptr, false},
    {"Lower-Tolerance", &ParameterSet::lowerTolerance, nullptr, false},
    {"Average", &ParameterSet::average, nullptr, false},
    {"Ext-Trigger-Mode", &ParameterSet::extTriggerMode, "Ext.Trigger-Mode", true},
    {"Analog-Mode", &ParameterSet::analogMode, "Analog-Out-Mode", true},
    {"CCD-OP-Mode", &ParameterSet::ccdOpMode, "CCD-Operation-Mode", false},
    {"Hardware-Mode", &ParameterSet::hardwareMode, nullptr, false},
    {"Video-Thd-Mode", &ParameterSet::videoThdMode, nullptr, false},
    {"Video-Thd-Fix", &ParameterSet::videoThdFix, nullptr, false},
    {"Video-Thd-Auto", &ParameterSet::videoThdAuto, nullptr, false},
    {"RS-232-Mode", &ParameterSet::rs232Mode, nullptr, false},
    {"RS-232-Baudrate", &ParameterSet::rs232Baudrate, nullptr, false},
    {"Filter-Type", &ParameterSet::filterType, nullptr, false},
    {"Analog-Zoom-Mode", &ParameterSet::analogZoomMode, nullptr, false},
    {"Int-Trigger-Mode", &ParameterSet::intTriggerMode, "Int.Trigger-Mode", true},
    {"Trigger-Pixel", &ParameterSet::triggerPixel, nullptr, false},
    {"Output-Mode", &ParameterSet::outputMode, nullptr, false},
    {"Exposure-Time", &ParameterSet::exposureTime, nullptr, false},
    {"Tolerance-Mode", &ParameterSet::toleranceMode, nullptr, false},
    {"LED-Source", &ParameterSet::ledSource, nullptr, false},
};
constexpr const char* kSlopeKey = "um-Slope";

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A missing, empty or non-integer item leaves the field as it was.
bool ReadBits(const IniText& ini, const char* key, uint32_t* bits) {
  const Result<int32_t, IniValueError> value = ini.GetInt(kParaSection, key);
  if (!value) return false;
  *bits = static_cast<uint32_t>(value.value());
  return true;
}

// 1 when the field was taken.
int ReadWord(const IniText& ini, const char* key, uint16_t& field) {
  uint32_t bits = 0;
  if (!ReadBits(ini, key, &bits)) return 0;
  field = static_cast<uint16_t>(bits & 0xFFFFu);
  return 1;
}

}  // namespace

void PutParaIni(IniText& ini, const ParameterSet& set) {
  for (const ParaKey& k : kKeys) ini.PutInt(kParaSection, k.key, set.*k.field);
  ini.PutInt(kParaSection, kSlopeKey, static_cast<int32_t>(set.umSlope));
}

int GetParaIni(const IniText& ini, ParameterSet& set) {
  int taken = 0;
  for (const ParaKey& k : kKeys) {
    if (k.older && k.olderFirst) taken += ReadWord(ini, k.older, set.*k.field);
    taken += ReadWord(ini, k.key, set.*k.field);
    if (k.older && !k.olderFirst) taken += ReadWord(ini, k.older, set.*k.field);
  }
  uint32_t slope = 0;
  if (ReadBits(ini, kSlopeKey, &slope)) {
    set.umSlope = slope;
    ++taken;
  }
  return taken;
}

std::optional<ParaKeyUse> FindParaKey(std::string_view tag) {
  for (const ParaKey& k : kKeys) {
    if (SameKey(tag, k.key)) return ParaKeyUse{k.key, k.older && k.olderFirst ? 1 : 0};
    if (k.older && SameKey(tag, k.older)) return ParaKeyUse{k.key, k.olderFirst ? 0 : 1};
  }
  if (SameKey(tag, kSlopeKey)) return ParaKeyUse{kSlopeKey, 0};
  return std::nullopt;
}

uint16_t ParameterSet::*ParaFieldOfKey(std::string_view fieldKey) {
  for (const ParaKey& k : kKeys) {
    if (SameKey(fieldKey, k.key)) return k.field;
  }
  return nullptr;
}

const char* ParaKeyOfField(uint16_t ParameterSet::*field) {
  for (const ParaKey& k : kKeys) {
    if (k.field == field) return k.key;
  }
  return "";
}

std::vector<ParaChange> DiffParaSets(const ParameterSet& from, const ParameterSet& to) {
  std::vector<ParaChange> changes;
  for (const ParaKey& k : kKeys) {
    if (from.*k.field != to.*k.field) changes.push_back({k.key, from.*k.field, to.*k.field});
  }
  if (from.umSlope != to.umSlope) {
    changes.push_back({kSlopeKey, static_cast<int32_t>(from.umSlope), static_cast<int32_t>(to.umSlope)});
  }
  return changes;
}

FileResult WriteParaFile(const ParameterSet& set, const std::string& path,
                         const std::vector<std::string>& comments) {
  IniText ini;
  ini.leadingComments = comments;
  PutParaIni(ini, set);
  return ini.WriteToFile(path);
}

FileResult ParseParaFile(std::string_view text, ParameterSet& set) {
  // No editor writes a NUL byte; a file holding one is damaged (a crash can
  // leave zero-filled blocks), and the byte would end a value early.
  if (text.find('\0') != std::string_view::npos) return FileError::BadContent;
  IniText ini;
  ini.ParseText(text);
  // A file without a single parameter in it (another kind of file, another
  // text encoding, an empty one) is no parameter file: loading it must not
  // look like success.
  ParameterSet read = set;
  if (GetParaIni(ini, read) == 0) return FileError::BadContent;
  set = read;
  return {};
}

FileResult ReadParaFile(ParameterSet& set, const std::string& path) {
  const Result<std::string, FileError> text = ReadSmallFile(path);
  if (!text) return text.error();
  return ParseParaFile(text.value(), set);
}

}  // namespace torix
