#include "calib/hw_info_file.h"

#include <cstring>

#include "params/fixed_point.h"
#include "params/own_settings_file.h"
#include "params/parameter_file.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "session/program_version.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr const char* kGeneral = "GENERAL INFO";
constexpr const char* kHardware = "HARDWARE INFO";
constexpr const char* kCalibData = "CALIBDATA";
constexpr const char* kFileTypeKey = "FILE TYPE:    ";
constexpr const char* kXfSizeKey = "XF-SIZE: ";

// The INI writer stores tags trimmed; two keys of this file carry trailing
// blanks that belong to them, and they go to disk with those blanks. Readers
// trim tags, so the items are found either way.
void KeepTrailingBlanks(IniText& ini, const char* section, const std::string& key) {
  const std::string stored = key.substr(0, key.find_last_not_of(' ') + 1);
  for (IniSection& s : ini.sections) {
    if (s.name != section) continue;
    for (IniItem& item : s.items) {
      if (item.tag == stored) item.tag = key;
    }
  }
}

}  // namespace

std::string HwInfoDataHex(const std::array<uint8_t, kHwInfoBlockBytes>& block) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * block.size());
  for (size_t i = 0; i < block.size(); i += 2) {
    const uint16_t word = ReadU16(block.data() + i);
    for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(word >> shift) & 0xF];
  }
  return hex;
}

IniText ComposeHwInfoIni(const std::string& firmwareInfo,
                         const std::array<uint8_t, kHwInfoBlockBytes>& block,
                         const ParameterSet& set, const CalibrationRecord& record) {
  IniText ini;
  ini.PutString(kGeneral, kFileTypeKey, "Hardware Initial File");
  KeepTrailingBlanks(ini, kGeneral, kFileTypeKey);
  ini.PutString(kGeneral, "SCOPE VERSION:", std::string(kProductName) + " " + kBuildText);
  ini.PutString(kGeneral, "FIRMWARE VERSION:", firmwareInfo);
  ini.PutString(kHardware, "DATA", HwInfoDataHex(block));
  PutParaIni(ini, set);
  ini.PutUInt(kCalibData, "HW-TYPE:", record.hwType);
  ini.PutInt(kCalibData, "SER-NO:", record.serialNo);
  ini.PutInt(kCalibData, kXfSizeKey, record.xfSize);
  KeepTrailingBlanks(ini, kCalibData, kXfSizeKey);
  ini.PutDouble(kCalibData, "UM-SLOPE:", record.umSlope / kSlopeScale);
  ini.PutDouble(kCalibData, "MM-OBJECTDIST:", record.objectDistanceUm / 1000.0);
  ini.PutDouble(kCalibData, "MM-FIELDSIZE:", record.fieldSizeUm / 1000.0);
  return ini;
}

bool GenerateHwInfoFile(SensorSession& sensor) {
  // The file documents the sensor's parameter set: one never read from it
  // would be recorded as the sensor's own.
  if (RefusedUntilParaRead(sensor)) return false;
  // A shorter block would be written to the file with the zeros of the
  // cleared buffer in place of the sensor's data.
  if (!sensor.link.Request(cmd::kHwInfoFileData, cmd::kHwInfoFileGuard) ||
      sensor.session.lastHeader.length < kHwInfoBlockBytes) {
    ReportStatus(sensor, "Transmission error [GENERATE HW-INFO-FILE]!");
    return false;
  }
  std::memcpy(sensor.calib.hwInfoBlock.data(), sensor.session.Payload(), kHwInfoBlockBytes);

  // Success is said only once the file is there; until then the status line
  // keeps what it showed.
  std::string path;
  if (!sensor.observers.calib->ChooseHwInfoFile(&path)) {
    ReportStatus(sensor, "Hardware info file not written - no file chosen!");
    return false;
  }
  if (IsOwnSettingsFile(sensor, path)) {
    ReportStatus(sensor, OwnSettingsFileText(path));
    return false;
  }
  const IniText ini = ComposeHwInfoIni(sensor.identity.firmwareInfoText, sensor.calib.hwInfoBlock,
                                       sensor.params.set, sensor.calib.record);
  // A file that was not written must not pass for a written one.
  if (!ini.WriteToFile(path)) {
    ReportStatus(sensor, "Hardware info file could not be written!");
    return false;
  }
  // The user may have changed folder or name in the dialog: say which file it is.
  ReportStatus(sensor, "Transmission [HW-INFO-FILE] successful! Written to " + path);
  return true;
}

}  // namespace torix
