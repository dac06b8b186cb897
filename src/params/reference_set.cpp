/*
 * Keeps one parameter file per serial number and checks the sensor's RAM and EEPROM sets against
 * it. The check loads the file first, then reads both sets over the link and compares all three. A
 * failed link read comes back as an error, while a difference is an ordinary result that can be
 * put into words.
 */
#include "params/reference_set.h"

#include "params/eeprom_write.h"
#include "params/identity_comments.h"
#include "params/parameter_file.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"
#include "session/sensor_session.h"

namespace torix {

std::string ReferencePath(const std::string& dir, int64_t serial) {
  return dir + "/" + std::to_string(serial) + ".ini";
}

// Returns an empty string on success, otherwise the text of the write failure.
std::string WriteReferenceFile(const std::string& path, const ParameterSet& set,
                               const SensorSession& sensor) {
  IniText ini;
  ini.leadingComments = IdentityCommentLines(sensor.identity, sensor.system.Now());
  PutParaIni(ini, set);
  const std::string text = ini.FormatText();
  if (const FileResult written = ReplaceFile(path, text); !written) return written.text();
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
  for (const std::string& key : refIni.ItemTags(kParaSection)) {
    const int32_t r = refIni.GetInt(kParaSection, key).value();
    const int32_t a = ramIni.GetInt(kParaSection, key).value();
    const int32_t e = eepromIni.GetInt(kParaSection, key).value();
    // One entry covers both stores: with 5 in the reference, 5 in RAM and 7 in EEPROM, the item is
    // listed as 5, 5, 7.
    if (r != a || r != e) out.push_back({key, r, a, e});
  }
  return out;
}

Result<GuardResult> CheckAgainstReference(SensorSession& sensor, const std::string& dir) {
  GuardResult result;
  result.path = ReferencePath(dir, sensor.identity.hw.serialNumber);
  ParameterSet reference;
  // Every failed read ends as NoReference, an unreadable file as much as an absent one, and the
  // sensor is then not asked. Items the file lacks keep the initial values of `reference` and are
  // compared too.
  if (!ReadParaFile(reference, result.path)) {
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
  // Only Differs gets this far; CheckAgainstReference sets it just when the list has an entry, so
  // at least one name follows.
  std::string names;
  for (const ReferenceDifference& d : result.differences) {
    if (!names.empty()) names += ", ";
    names += d.key;
  }
  return "differs from its reference in " + names;
}

}  // namespace torix
