// Writes to the sensor on the record: a session with a write log refuses a
// write the log cannot take, and enters every write it makes with its
// outcome. A session without one (a test's) writes unrecorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_result.h"
#include "params/write_log.h"
#include "protocol/parameter_set.h"

namespace torix {

struct SensorSession;

// True, with the reason as the status, when the session's write log cannot
// take an entry: the write must then not go out.
bool WriteLogRefuses(SensorSession& sensor);
// Enters a write that went out: its fields and, on failure, the status
// text as the result. A log that fails now is added to the status, since
// the write itself can no longer be undone.
void EnterWrite(SensorSession& sensor, const char* target, std::vector<WriteLogField> fields,
                const LinkResult& outcome);

// The fields that differ between the set before and the set written, named
// by their parameter-file keys, values as the file writes them.
std::vector<WriteLogField> ParaSetFields(const ParameterSet& before, const ParameterSet& after);
// A field of the RAM or EEPROM set as the sensor holds it now, as a JSON
// value for the write log: null when there is no log or the sensor did not
// say (the write then still goes out; its own exchange tells whether the
// link is there).
std::string HeldFieldJson(SensorSession& sensor, int32_t target, uint16_t ParameterSet::*field);
// A number as a JSON value.
std::string JsonNumber(int64_t value);
inline constexpr const char* kJsonNull = "null";

}  // namespace torix
