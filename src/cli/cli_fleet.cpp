// reference save and check: a sensor held to the set it was qualified with.
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "params/eeprom_write.h"
#include "params/parameter_transfer.h"
#include "params/reference_set.h"
#include "session/sensor_session.h"

namespace torix::cli {
namespace {

// Builds the array by hand, with commas only between entries, so an empty list gives []. Only the
// key needs JsonString; the three values are numbers.
std::string DifferencesJson(const std::vector<ReferenceDifference>& differences) {
  std::string json = "[";
  for (size_t i = 0; i < differences.size(); ++i) {
    const ReferenceDifference& d = differences[i];
    if (i > 0) json += ",";
    json += "{\"key\":" + JsonString(d.key) + ",\"reference\":" + std::to_string(d.reference) +
            ",\"ram\":" + std::to_string(d.ram) + ",\"eeprom\":" + std::to_string(d.eeprom) + "}";
  }
  return json + "]";
}

}  // namespace

int ReferenceSave(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  // A second argument other than "ram", or none, selects the EEPROM.
  const bool fromRam = o.arguments.size() == 2 && o.arguments[1] == "ram";
  ParameterSet set;
  // As the sensor holds it: a check compares with the sensor's own values.
  if (!ReadHeldParaSet(sensor, fromRam ? kTargetRam : kTargetEeprom, &set)) {
    return Fail(io, ByTransport(sensor, kTextGetFailedRs232, kTextGetFailedTcp));
  }
  // The error code overload keeps a failure from throwing. The result is not examined here,
  // because WriteReferenceFile reports its own problem for the path.
  std::error_code ignored;
  std::filesystem::create_directories(o.referencesDir, ignored);
  // The serial number picks the file, so sensors can share one directory and Check can find the
  // reference again.
  const std::string path = ReferencePath(o.referencesDir, sensor.identity.hw.serialNumber);
  const std::string problem = WriteReferenceFile(path, set, sensor);
  if (!problem.empty()) return Fail(io, path + ": " + problem);
  io.out << "Reference saved: " << path << '\n';
  return kExitOk;
}

// The exit code separates three outcomes: match, difference, and failure to read or to find a
// reference.
int Check(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  const Result<GuardResult> checked = CheckAgainstReference(sensor, o.referencesDir);
  if (!checked) return Fail(io, ByTransport(sensor, kTextGetFailedRs232, kTextGetFailedTcp));
  const GuardResult& g = checked.value();
  // Handled before any output, so a missing reference leaves stdout empty in both formats. Past
  // this point, a status other than Match is reported as differing.
  if (g.status == GuardStatus::NoReference) {
    return Fail(io, "no reference for serial number " +
                        std::to_string(sensor.identity.hw.serialNumber) + ": " + g.path +
                        " is missing or holds no parameter set");
  }
  if (o.json) {
    io.out << "{\"status\":" << (g.status == GuardStatus::Match ? "\"match\"" : "\"differs\"")
           << ",\"reference\":" << JsonString(g.path)
           << ",\"fields\":" << DifferencesJson(g.differences) << "}\n";
  } else if (g.status == GuardStatus::Match) {
    io.out << "RAM and EEPROM match the reference " << g.path << '\n';
  } else {
    // Columns follow the order of the rows below, separated by single blanks.
    io.out << "key reference ram eeprom\n";
    for (const ReferenceDifference& d : g.differences) {
      io.out << d.key << ' ' << d.reference << ' ' << d.ram << ' ' << d.eeprom << '\n';
    }
  }
  // Text and JSON output share this result, so a script can rely on the exit code without parsing
  // either.
  return g.status == GuardStatus::Match ? kExitOk : kExitDifferent;
}

}  // namespace torix::cli
