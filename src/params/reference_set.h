// Reference sets: the parameter set a sensor was qualified with, kept as a
// parameter file named after its serial number, and the comparison of what
// the sensor holds now with it. Nothing here writes to the sensor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_result.h"
#include "protocol/parameter_set.h"

namespace torix {

struct SensorSession;

// The folder name of the references in the program's data folder.
inline constexpr const char* kReferencesFolderName = "references";

// "<dir>/<serial>.ini".
std::string ReferencePath(const std::string& dir, int64_t serial);

// Writes the set as a parameter file led by the sensor's identity comment
// lines (the ones every parameter file the program writes opens with), whole
// or not at all. Empty on success, else why not.
std::string WriteReferenceFile(const std::string& path, const ParameterSet& set,
                               const SensorSession& sensor);

// One field where the sensor's RAM or EEPROM differs from the reference.
struct ReferenceDifference {
  std::string key;
  int64_t reference = 0;
  int64_t ram = 0;
  int64_t eeprom = 0;
};
// Every field that differs in either set, in file order.
std::vector<ReferenceDifference> CompareWithReference(const ParameterSet& reference,
                                                      const ParameterSet& ram,
                                                      const ParameterSet& eeprom);

enum class GuardStatus { Match, Differs, NoReference };
struct GuardResult {
  GuardStatus status = GuardStatus::NoReference;
  std::vector<ReferenceDifference> differences;
  std::string path;  // the reference looked for
};

// Reads the sensor's RAM and EEPROM and compares them with its reference in
// `dir`; the program's own set is left as it is. Fails when a read failed.
Result<GuardResult> CheckAgainstReference(SensorSession& sensor, const std::string& dir);

// "matches its reference", or "differs from its reference in Power,
// Average" for the status line and the connection log.
std::string GuardMessage(const GuardResult& result);

}  // namespace torix
