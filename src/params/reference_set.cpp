#include "params/reference_set.h"

#include "params/eeprom_write.h"
#include "params/parameter_file.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"
#include "session/program_version.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

// Comment lines must stay one line each whatever the firmware text holds.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

}  // namespace

std::string ReferencePath(const std::string& dir, int64_t serial) {
  return dir + "/" + std::to_string(serial) + ".ini";
}

std::string IdentityCommentLines(const ParaFileIdentity& id) {
  // The line ends of the INI text that follows.
  return "; serial: " + std::to_string(id.serial) + "\r\n; firmware: " + OneLine(id.firmware) +
         "\r\n; type: " + std::to_string(id.sensorType) + "\r\n; date: " + OneLine(id.date) +
         "\r\n; version: " + OneLine(id.version) + "\r\n";
}

ParaFileIdentity IdentityOf(const SensorSession& sensor, const std::string& date) {
  return {sensor.identity.hw.serialNumber, sensor.identity.firmwareInfoText,
          sensor.identity.hw.sensorTypeCode, date,
          std::string(kProductName) + " " + kProgramVersion};
}

std::string WriteReferenceFile(const std::string& path, const ParameterSet& set,
                               const ParaFileIdentity& identity) {
  IniText ini;
  PutParaIni(ini, set);
  const std::string text = IdentityCommentLines(identity) + Ini_FormatText(ini);
  if (const int error = ReplaceFile(path, text); error != 0) return WriteErrorText(error);
  return "";
}

std::vector<ReferenceDifference> CompareWithReference(const ParameterSet& reference,
                                                      const ParameterSet& ram,
                                                      const ParameterSet& eeprom) {
  // The file's own items of each set, so every field is named as the file
  // names it and compared as the file holds it.
  std::vector<ReferenceDifference> out;
  IniText refIni, ramIni, eepromIni;
  PutParaIni(refIni, reference);
  PutParaIni(ramIni, ram);
  PutParaIni(eepromIni, eeprom);
  for (const std::string& key : Ini_ItemTags(refIni, kParaSection)) {
    int32_t r = 0, a = 0, e = 0;
    Ini_GetInt(refIni, kParaSection, key, &r);
    Ini_GetInt(ramIni, kParaSection, key, &a);
    Ini_GetInt(eepromIni, kParaSection, key, &e);
    if (r != a || r != e) out.push_back({key, r, a, e});
  }
  return out;
}

Result<GuardResult> CheckAgainstReference(SensorSession& sensor, const std::string& dir) {
  GuardResult result;
  result.path = ReferencePath(dir, sensor.identity.hw.serialNumber);
  ParameterSet reference;
  if (ReadParaFile(reference, result.path) != 1) {
    result.status = GuardStatus::NoReference;
    return result;
  }
  ParameterSet ram;
  ParameterSet eeprom;
  if (const LinkResult read = ReadHeldParaSet(sensor, kTargetRam, &ram); !read) return read.error();
  if (const LinkResult read = ReadHeldParaSet(sensor, kTargetEeprom, &eeprom); !read) {
    return read.error();
  }
  result.differences = CompareWithReference(reference, ram, eeprom);
  result.status = result.differences.empty() ? GuardStatus::Match : GuardStatus::Differs;
  return result;
}

std::string GuardMessage(const GuardResult& result) {
  switch (result.status) {
    case GuardStatus::Match:
      return "matches its reference";
    case GuardStatus::NoReference:
      return "no reference";
    case GuardStatus::Differs:
      break;
  }
  std::string names;
  for (const ReferenceDifference& d : result.differences) {
    if (!names.empty()) names += ", ";
    names += d.key;
  }
  return "differs from its reference in " + names;
}

}  // namespace torix
