/*
 * Brackets a sensor write with its log: WriteLogRefuses comes before the exchange, EnterWrite
 * after it. HeldFieldJson and ParaSetFields prepare the old and new values for the entry. Without
 * a log the first permits the write and the second does nothing.
 */
#include "params/logged_write.h"

#include "params/eeprom_write.h"
#include "params/parameter_file.h"
#include "session/sensor_session.h"

namespace torix {

bool WriteLogRefuses(SensorSession& sensor) {
  if (sensor.writeLog == nullptr) return false;
  const std::string problem = sensor.writeLog->Problem();
  if (problem.empty()) return false;
  ReportStatus(sensor, "Write log " + sensor.writeLog->Path() + " cannot be written (" + problem +
                           ") - nothing sent!");
  return true;
}

void EnterWrite(SensorSession& sensor, const char* target, std::vector<WriteLogField> fields,
                const LinkResult& outcome) {
  if (sensor.writeLog == nullptr) return;
  WriteLogEntry entry;
  entry.serial = sensor.identity.hw.serialNumber;
  entry.firmware = sensor.identity.firmwareInfoText;
  entry.target = target;
  entry.fields = std::move(fields);
  // The failure text comes from the session, so the caller must have set the status for this write
  // before entering it.
  entry.result = outcome ? "ok" : sensor.session.statusText;
  if (const std::string problem = sensor.writeLog->Append(std::move(entry)); !problem.empty()) {
    // The write's own status stays in front, so its outcome is still shown.
    ReportStatus(sensor, sensor.session.statusText + " - not in the write log " +
                             sensor.writeLog->Path() + " (" + problem + ")!");
  }
}

std::string HeldFieldJson(SensorSession& sensor, int32_t target, uint16_t ParameterSet::*field) {
  // Checked first, since reading the old value costs an exchange with the sensor. Call this before
  // the write, or it returns the new value.
  if (sensor.writeLog == nullptr) return kJsonNull;
  ParameterSet held;
  if (!ReadHeldParaSet(sensor, target, &held)) return kJsonNull;
  return JsonNumber(held.*field);
}

std::string JsonNumber(int64_t value) { return std::to_string(value); }

std::vector<WriteLogField> ParaSetFields(const ParameterSet& before, const ParameterSet& after) {
  std::vector<WriteLogField> fields;
  // Equal sets give an empty list.
  for (const ParaChange& c : DiffParaSets(before, after)) {
    fields.push_back({c.name, JsonNumber(c.from), JsonNumber(c.to)});
  }
  return fields;
}

}  // namespace torix
