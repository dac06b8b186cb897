// The JSON of the guard and alarm topics.
#pragma once

#include <QByteArray>

#include "gateway/fleet_records.h"

namespace torix::gateway {

// {"status": ..., "fields": [{"key", "reference", "ram", "eeprom"}], "time": ...}
QByteArray GuardPayload(const GuardRecord& guard);
// {"rule": 1..4, "seq": ..., "value_mm": ..., "time": ...}
QByteArray AlarmPayload(const AlarmRecord& alarm);

}  // namespace torix::gateway
