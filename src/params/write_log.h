// The write log: one JSON line for every write to a sensor (its RAM, its
// EEPROM, its XFLASH, and the commands that change what it stores), so a
// plant can tell who changed which sensor, when, and from what to what.
// A log that cannot be written stops the write: an entry lost in silence is
// worse than a write refused with a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torix {

// The log's default file name in the program's data folder.
inline constexpr const char* kWriteLogFileName = "writes.jsonl";

// What a write aims at.
inline constexpr const char* kWriteTargetRam = "ram";
inline constexpr const char* kWriteTargetEeprom = "eeprom";
inline constexpr const char* kWriteTargetXflash = "xflash";
inline constexpr const char* kWriteTargetCommand = "command";

// One changed value. `oldJson` and `newJson` are JSON values as written
// (a number, a quoted string or null for a value not known before).
struct WriteLogField {
  std::string key;
  std::string oldJson;
  std::string newJson;
};

struct WriteLogEntry {
  std::string time;  // ISO 8601 UTC with milliseconds
  std::string host;
  std::string user;
  std::string program;
  std::string version;
  int64_t serial = 0;  // as the sensor reports it
  std::string firmware;
  std::string target;
  std::vector<WriteLogField> fields;
  std::string result;  // "ok" or the failure's text
};

// A JSON string for any bytes: firmware texts are bytes, not UTF-8, so each
// byte outside printable ASCII is written as the character of its value.
std::string WriteLogJsonString(const std::string& text);
// The entry as one line of JSON, ending in a newline.
std::string FormatWriteLogLine(const WriteLogEntry& entry);
// "2027-01-03T13:40:54.123Z" for the time since the epoch in milliseconds.
std::string IsoUtcMillis(int64_t millisSinceEpoch);

class WriteLog {
 public:
  // `program` names who writes ("TORIX-LineView", "torix-cli", ...).
  WriteLog(std::string path, std::string program);

  const std::string& Path() const { return path_; }
  // Empty when an entry can be appended now; otherwise why not, in words.
  // Creates the file when it is not there yet.
  std::string Problem() const;
  // Fills in time, host, user, program and version, then appends the line
  // in one write and flushes it to the disk. Empty on success, else why not.
  std::string Append(WriteLogEntry entry) const;

  // For tests: the clock that stamps the entries (milliseconds since epoch).
  std::function<int64_t()> clock;

 private:
  std::string path_;
  std::string program_;
  std::string host_;
  std::string user_;
};

}  // namespace torix
