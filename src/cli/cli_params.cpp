// identify, get, send and diff: the sensor's identity and its parameter sets.
#include <cctype>
#include <cstdio>
#include <istream>
#include <ostream>

#include "calib/hw_defines.h"
#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "params/eeprom_write.h"
#include "params/identity_comments.h"
#include "params/logged_write.h"
#include "params/parameter_file.h"
#include "params/parameter_file_check.h"
#include "params/parameter_repair.h"
#include "params/parameter_transfer.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"
#include "session/sensor_session.h"

namespace torix::cli {
namespace {

constexpr double kSlopeScale = 16384.0;

int32_t TargetOf(const std::string& word) { return word == "eeprom" ? kTargetEeprom : kTargetRam; }

std::string Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Control characters of a hand-edited file stay visible and leave the
// terminal alone.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

std::string NoParameterFile(const std::string& path) {
  return path + ": no parameter file (missing, unreadable or without parameters)";
}

// Reads a parameter file over *set as the window would, with one warning
// line on stderr per value skipped or changed; *clean tells whether there
// was none (with --strict the command stops otherwise). False, with the
// message, when the file gave no parameters at all.
bool ReadParaFileWarning(SensorSession& sensor, const std::string& path, ParameterSet* set, bool* clean,
                         CliIo& io) {
  std::vector<ParaFileNote> notes;
  if (ReadParaFileNoted(*set, path, sensor.identity.hw.pixelCount, &notes) != 1) {
    Fail(io, NoParameterFile(path));
    return false;
  }
  for (const ParaFileNote& n : notes) {
    io.err << "torix-cli: warning: " << Printable(path) << ':' << n.line << ": "
           << Printable(n.key) << " = " << Printable(n.value) << ": " << n.taken << '\n';
  }
  *clean = notes.empty();
  return true;
}

// The set a source holds, repaired the way the window repairs what it
// shows: ram or eeprom from the sensor, anything else a parameter file read
// over the program's start values. *clean: no warnings about it.
bool ReadSource(SensorSession& sensor, const std::string& source, ParameterSet* set, bool* clean, CliIo& io) {
  *clean = true;
  if (source == "ram" || source == "eeprom") {
    if (!ReadHeldParaSet(sensor, TargetOf(source), set)) {
      FailOnLink(io, sensor.session, ByTransport(sensor, kTextGetFailedRs232, kTextGetFailedTcp));
      return false;
    }
    RepairParameterSet(*set, sensor.identity.hw.pixelCount);
    return true;
  }
  *set = ParameterSet{};
  return ReadParaFileWarning(sensor, source, set, clean, io);
}

int StrictStop(CliIo& io, const char* what) {
  io.err << "torix-cli: --strict: the parameter file had warnings; " << what << '\n';
  return kExitUsage;
}

std::string ChangesJson(const std::vector<ParaChange>& changes) {
  std::string json = "[";
  for (size_t i = 0; i < changes.size(); ++i) {
    const ParaChange& c = changes[i];
    if (i > 0) json += ",";
    json += "{\"name\":" + JsonString(c.name) + ",\"a\":" + std::to_string(c.from) +
            ",\"b\":" + std::to_string(c.to) + "}";
  }
  return json + "]";
}

// "y" or "yes" in any letter case; anything else, and no answer, is no.
bool ReadYes(std::istream& in) {
  std::string answer;
  if (!std::getline(in, answer)) return false;
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

}  // namespace

int Identify(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const HardwareInfo& hw = sensor.identity.hw;
  const CalibrationRecord& r = sensor.calib.record;
  struct Line {
    const char* key;
    std::string text;
    bool quoted;
  };
  const Line lines[] = {
      {"firmware", sensor.identity.firmwareInfoText, true},
      {"serial_number", std::to_string(hw.serialNumber), false},
      {"sensor_type", std::to_string(hw.sensorTypeCode), false},
      {"article_code", std::to_string(hw.articleCode), false},
      {"pixel_count", std::to_string(hw.pixelCount), false},
      {"video_range", std::to_string(hw.videoRange), false},
      {"slope_um_per_pixel", Number(r.umSlope / kSlopeScale, 4), false},
      {"object_distance_mm", Number(r.objectDistanceUm / 1000.0, 3), false},
      {"field_size_mm", Number(r.fieldSizeUm / 1000.0, 3), false},
      {"objective", ObjectiveName(r.objectiveCode), true},
  };
  if (o.json) {
    std::string json = "{";
    for (const Line& l : lines) {
      if (json.size() > 1) json += ",";
      json += JsonString(l.key) + ":" + (l.quoted ? JsonString(l.text) : l.text);
    }
    io.out << json << "}\n";
  } else {
    for (const Line& l : lines) io.out << l.key << ": " << l.text << '\n';
  }
  return kExitOk;
}

int GetParameters(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  ParameterSet set;
  bool clean = true;
  if (!ReadSource(sensor, o.arguments[0], &set, &clean, io)) return kExitFailure;
  if (!o.outputFile.empty()) {
    if (const int target = CheckWriteTarget(o.outputFile); target != 0) {
      return Fail(io, o.outputFile + ": " + WriteErrorText(target));
    }
    if (WriteParaFile(set, o.outputFile, IdentityCommentLines(sensor.identity, sensor.system.Now())) != 1) {
      return Fail(io, o.outputFile + ": cannot be written");
    }
    io.err << "Parameter saved to file!\n";
    return kExitOk;
  }
  if (o.json) {
    // The file's keys and values, in the file's order.
    std::string json = "{";
    IniText ini;
    PutParaIni(ini, set);
    for (const std::string& tag : Ini_ItemTags(ini, kParaSection)) {
      int32_t value = 0;
      Ini_GetInt(ini, kParaSection, tag, &value);
      if (json.size() > 1) json += ",";
      json += JsonString(tag) + ":" + std::to_string(value);
    }
    io.out << json << "}\n";
    return kExitOk;
  }
  IniText ini;
  ini.leadingComments = IdentityCommentLines(sensor.identity, sensor.system.Now());
  PutParaIni(ini, set);
  io.out << Ini_FormatText(ini);
  return kExitOk;
}

int SendParameters(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const int32_t target = TargetOf(o.arguments[0]);
  const std::string& path = o.arguments[1];
  // Before the changes are listed and asked about, not after.
  if (WriteLogRefuses(sensor)) return Fail(io, sensor.session.statusText);
  ParameterSet held;
  if (!ReadHeldParaSet(sensor, target, &held)) return FailOnLink(io, sensor.session, "Transmission error [SEND]!");
  // A file that names only some fields changes only those, as in the window.
  ParameterSet toWrite = held;
  bool clean = true;
  if (!ReadParaFileWarning(sensor, path, &toWrite, &clean, io)) return kExitFailure;
  if (o.strict && !clean) return StrictStop(io, "nothing sent");
  const std::vector<ParaChange> changes = DiffParaSets(held, toWrite);
  if (changes.empty()) {
    io.out << (target == kTargetEeprom ? kTextEepromUnchanged
                                       : "Parameter unchanged in RAM - nothing sent!")
           << '\n';
    return kExitOk;
  }
  io.out << "parameter: in the sensor -> to be written\n" << DescribeParaChanges(changes);
  io.out.flush();
  if (target == kTargetEeprom && !o.yes) {
    io.err << "Write them to the EEPROM ? [y/N] ";
    io.err.flush();
    if (!ReadYes(io.in)) {
      Fail(io, kTextEepromDeclined);
      return kExitDeclined;
    }
  }
  sensor.params.set = toWrite;
  if (!SendParaFrame(sensor, target)) return FailOnLink(io, sensor.session, sensor.session.statusText);
  io.out << sensor.session.statusText << '\n';
  return kExitOk;
}

int DiffParameters(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  ParameterSet a;
  ParameterSet b;
  bool cleanA = true;
  bool cleanB = true;
  if (!ReadSource(sensor, o.arguments[0], &a, &cleanA, io) ||
      !ReadSource(sensor, o.arguments[1], &b, &cleanB, io)) {
    return kExitFailure;
  }
  if (o.strict && !(cleanA && cleanB)) return StrictStop(io, "nothing compared");
  const std::vector<ParaChange> changes = DiffParaSets(a, b);
  if (o.json) {
    io.out << "{\"equal\":" << (changes.empty() ? "true" : "false")
           << ",\"differences\":" << ChangesJson(changes) << "}\n";
  } else if (!changes.empty()) {
    io.out << "parameter: " << o.arguments[0] << " -> " << o.arguments[1] << '\n'
           << DescribeParaChanges(changes);
  }
  return changes.empty() ? kExitOk : kExitDifferent;
}

}  // namespace torix::cli
