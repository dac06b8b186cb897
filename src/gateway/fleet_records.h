// What the sensor side hands the broker side about a sensor's quality: the
// comparison with its reference set and the control-chart alarms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torix::gateway {

// "match", "differs" or "no reference", with the fields that differ.
struct GuardRecord {
  int64_t timeMs = 0;
  std::string status;
  struct Field {
    std::string key;
    int64_t reference = 0;
    int64_t ram = 0;
    int64_t eeprom = 0;
  };
  std::vector<Field> fields;
};

// A run rule that fired on a live value.
struct AlarmRecord {
  int64_t timeMs = 0;
  int rule = 0;
  uint64_t seq = 0;
  double valueMm = 0.0;
};

}  // namespace torix::gateway
