/*
 * Builds the JSON lines of the write log and appends them to its file. The constructor looks up
 * host and user once; Append stamps its own copy of the entry with these, the clock's time and the
 * program's name and version, then has it formatted and written. Problem tests beforehand, by
 * opening the file, whether that can work. Both report failure as text and success as an empty
 * string.
 */
#include "params/write_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>

#include "platform/file_access.h"
#include "session/program_version.h"

namespace torix {
namespace {

std::string HostName() {
  // The zeroed array and the size less one keep a terminating zero even when a long name is cut
  // off.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The account the program runs under; the login name of a shared account
// would say less, and $USER can be set to anything.
std::string UserName() {
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  return std::to_string(geteuid());
}

int64_t WallClockMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string WriteLogJsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    // Through unsigned char, because a plain char may be signed and a byte such as 0xE4 would then
    // compare as negative.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string IsoUtcMillis(int64_t millisSinceEpoch) {
  // 1500 gives second 1 here and .500 from the remainder below.
  const std::time_t seconds = static_cast<std::time_t>(millisSinceEpoch / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millisSinceEpoch % 1000));
  return text;
}

std::string FormatWriteLogLine(const WriteLogEntry& e) {
  std::string line = "{\"time\":" + WriteLogJsonString(e.time) +
                     ",\"host\":" + WriteLogJsonString(e.host) +
                     ",\"user\":" + WriteLogJsonString(e.user) +
                     ",\"program\":" + WriteLogJsonString(e.program) +
                     ",\"version\":" + WriteLogJsonString(e.version) +
                     ",\"serial\":" + std::to_string(e.serial) +
                     ",\"firmware\":" + WriteLogJsonString(e.firmware) +
                     ",\"target\":" + WriteLogJsonString(e.target) + ",\"fields\":[";
  for (size_t i = 0; i < e.fields.size(); ++i) {
    const WriteLogField& f = e.fields[i];
    if (i > 0) line += ",";
    // The old and new values are already JSON and go in as they are; quoting them again would turn
    // numbers into strings.
    line += "{\"key\":" + WriteLogJsonString(f.key) + ",\"old\":" + f.oldJson +
            ",\"new\":" + f.newJson + "}";
  }
  return line + "],\"result\":" + WriteLogJsonString(e.result) + "}\n";
}

WriteLog::WriteLog(std::string path, std::string program)
    : clock(WallClockMillis),
      path_(std::move(path)),
      program_(std::move(program)),
      host_(HostName()),
      user_(UserName()) {}

std::string WriteLog::Problem() const {
  if (path_.empty()) return "no file named";
  if (const FileResult target = CheckWriteTarget(path_); !target) return target.text();
  // Without O_TRUNC the existing entries stay. O_NONBLOCK keeps the open from hanging on a FIFO
  // that has no reader; it fails instead.
  const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                      0666);
  if (fd < 0) return FromErrno(errno).text();
  close(fd);
  return "";
}

std::string WriteLog::Append(WriteLogEntry entry) const {
  entry.time = IsoUtcMillis(clock());
  entry.host = host_;
  entry.user = user_;
  entry.program = program_;
  entry.version = kProgramVersion;
  if (const FileResult written = AppendWhole(path_, FormatWriteLogLine(entry), true); !written) {
    return written.text();
  }
  return "";
}

}  // namespace torix
