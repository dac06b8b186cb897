// identify, get, send and diff: the sensor's identity and its parameter sets.
#include <cctype>
#include <cstdio>
#include <istream>
#include <map>
#include <ostream>

#include "calib/hw_defines.h"
#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "params/eeprom_write.h"
#include "params/identity_comments.h"
#include "params/logged_write.h"
#include "params/parameter_file.h"
#include "params/parameter_file_check.h"
#include "params/parameter_file_limits.h"
#include "params/parameter_repair.h"
#include "params/parameter_transfer.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"
#include "platform/windowless/compiled_layout.h"
#include "session/sensor_session.h"

namespace torix::cli {
namespace {

// The record's slope divided by this gives micrometres per pixel: a stored 24576 is 24576 / 16384
// = 1.5.
constexpr double kSlopeScale = 16384.0;

// Any word other than exactly "eeprom" counts as RAM, so a caller has to rule out other words
// first, as ReadSource does.
int32_t TargetOf(const std::string& word) { return word == "eeprom" ? kTargetEeprom : kTargetRam; }

// Fixed-point text, so Number(2.5, 3) gives 2.500; a result over 63 characters would be cut short.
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
    // Where plain char is signed, a UTF-8 byte such as 0xC3 is negative and would fail the test
    // against 0x20; the cast keeps such text as it is.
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

std::string NoteLine(const std::string& path, const ParaFileNote& n) {
  return "torix-cli: warning: " + Printable(path) + ':' + std::to_string(n.line) + ": " +
         Printable(n.key) + " = " + Printable(n.value) + ": " + n.taken + '\n';
}

void PrintNote(CliIo& io, const std::string& path, const ParaFileNote& n) { io.err << NoteLine(path, n); }

// Reads a parameter file over *set as the window would, with one warning
// line on stderr per value skipped or changed; *clean tells whether there
// was none (with --strict the command stops otherwise). False, with the
// message, when the file gave no parameters at all.
bool ReadParaFileWarning(SensorSession& sensor, const std::string& path, ParameterSet* set, bool* clean,
                         CliIo& io) {
  std::vector<ParaFileNote> notes;
  if (!ReadParaFileNoted(*set, path, sensor.identity.hw.pixelCount, &notes)) {
    Fail(io, NoParameterFile(path));
    return false;
  }
  for (const ParaFileNote& n : notes) PrintNote(io, path, n);
  *clean = notes.empty();
  return true;
}

// Reads a parameter file over the sensor's own set `held` for send: unlike
// the window's Get from FILE nothing is repaired, so a field the file leaves
// out, or gives the value the sensor holds, goes back as the sensor has it.
// A value the window's control could not hold is refused (one line each)
// unless --clamp, which takes the window's value with the same line. False
// when the command ends here, *exit saying how.
bool ReadParaFileForSend(SensorSession& sensor, const CliOptions& o, const ParameterSet& held,
                         ParameterSet* toWrite, bool* clean, int* exit, CliIo& io) {
  const std::string& path = o.arguments[1];
  *toWrite = held;
  IniText ini;
  if (!ReadParaFile(*toWrite, path) || !ini.ReadFromFile(path)) {
    *exit = Fail(io, NoParameterFile(path));
    return false;
  }
  const std::vector<OutOfLimitValue> outside = FindOutOfLimitValues(
      ini, held, *toWrite, SensorLineOf(sensor.identity), CompiledLayoutValues());
  // One line per value, in the file's order.
  std::map<int, std::string> lines;
  for (const OutOfLimitValue& v : outside) {
    lines[v.item.line] =
        "torix-cli: " + std::string(o.clamp ? "warning: " : "") + Printable(path) + ':' +
        std::to_string(v.item.line) + ": " + Printable(v.item.key) + " = " + Printable(v.item.value) +
        ": outside " + DescribeLimit(v.limit) +
        (o.clamp ? ", sent as " + std::to_string(v.windowValue) : std::string(", nothing sent")) + '\n';
    if (o.clamp) toWrite->*ParaFieldOfKey(v.item.fieldKey) = v.windowValue;
  }
  // The line of a value out of range says what became of it.
  for (const ParaFileNote& n : NoteParaItems(ini, *toWrite)) lines.emplace(n.line, NoteLine(path, n));
  for (const auto& [line, text] : lines) io.err << text;
  if (!lines.empty()) *clean = false;
  if (!outside.empty() && !o.clamp) {
    *exit = kExitUsage;
    return false;
  }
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

// The single warnings are on stderr by now; this adds what was left undone and gives the caller
// its exit code.
int StrictStop(CliIo& io, const char* what) {
  io.err << "torix-cli: --strict: the parameter file had warnings; " << what << '\n';
  return kExitUsage;
}

// No changes give []; a field X going from 5 to 7 gives [{"name":"X","a":5,"b":7}].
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
  // End of input without a line is a no, so a script with an empty stdin writes the EEPROM only
  // with --yes.
  if (!std::getline(in, answer)) return false;
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The whole line has to match: "yes" followed by a space is a no.
  return answer == "y" || answer == "yes";
}

}  // namespace

// Makes no request of its own: it formats the identity and calibration record already held in the
// session.
int Identify(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const HardwareInfo& hw = sensor.identity.hw;
  const CalibrationRecord& r = sensor.calib.record;
  struct Line {
    const char* key;
    std::string text;
    // True for text, which JSON needs quoted and escaped; numbers go in bare.
    bool quoted;
  };
  // Both output forms run through this table, so they share keys, order and rounding: an object
  // distance of 125500 um prints as 125.500 in either.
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
      // A length above 1 means an entry already follows the brace, so the first one gets no comma.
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
    if (const FileResult target = CheckWriteTarget(o.outputFile); !target) {
      return Fail(io, o.outputFile + ": " + target.text());
    }
    if (!WriteParaFile(set, o.outputFile, IdentityCommentLines(sensor.identity, sensor.system.Now()))) {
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
    for (const std::string& tag : ini.ItemTags(kParaSection)) {
      const int32_t value = ini.GetInt(kParaSection, tag).value();
      if (json.size() > 1) json += ",";
      json += JsonString(tag) + ":" + std::to_string(value);
    }
    io.out << json << "}\n";
    return kExitOk;
  }
  IniText ini;
  ini.leadingComments = IdentityCommentLines(sensor.identity, sensor.system.Now());
  PutParaIni(ini, set);
  io.out << ini.FormatText();
  return kExitOk;
}

int SendParameters(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const int32_t target = TargetOf(o.arguments[0]);
  // Before the changes are listed and asked about, not after.
  if (WriteLogRefuses(sensor)) return Fail(io, sensor.session.statusText);
  ParameterSet held;
  if (!ReadHeldParaSet(sensor, target, &held)) return FailOnLink(io, sensor.session, "Transmission error [SEND]!");
  // A file that names only some fields changes only those, as in the window.
  ParameterSet toWrite;
  bool clean = true;
  int exit = kExitOk;
  if (!ReadParaFileForSend(sensor, o, held, &toWrite, &clean, &exit, io)) return exit;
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
  // The second source is not read once the first has failed, so only one error message appears.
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
    // Equal sets print nothing in text form; the exit code alone tells.
    io.out << "parameter: " << o.arguments[0] << " -> " << o.arguments[1] << '\n'
           << DescribeParaChanges(changes);
  }
  return changes.empty() ? kExitOk : kExitDifferent;
}

}  // namespace torix::cli
