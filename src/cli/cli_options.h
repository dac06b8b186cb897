// The command line of torix-cli: connection, command and its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torix::cli {

// Exit codes scripts rely on.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;     // the link, the sensor or a file failed (message on stderr)
constexpr int kExitUsage = 2;       // the command line is wrong (usage on stderr), or
                                    // --strict and a parameter file had warnings
constexpr int kExitDifferent = 3;   // diff found differences, check found the sensor changed
constexpr int kExitDeclined = 4;    // the EEPROM question was answered no: nothing sent

constexpr unsigned kDefaultTcpPort = 5000;
constexpr long kDefaultStudyCount = 50;  // measurements of a gauge study

struct CliOptions {
  // Connection; neither: the one stored in LineView.ini.
  std::string tcpHost;
  unsigned tcpPort = kDefaultTcpPort;
  std::string serialDevice;
  std::optional<int> baud;  // 9600 .. 115200

  std::string command;                 // identify, get, send, diff, measure, ...
  std::vector<std::string> arguments;  // the command's own words
  std::string outputFile;              // -o
  std::string linkLogFile;             // --log-link
  bool yes = false;                    // --yes: no confirmation question
  bool strict = false;                 // --strict: a parameter file's warning stops send and diff
  bool clamp = false;                  // --clamp: send sends a value out of range at its limit
  bool json = false;
  std::optional<long> count;           // --count
  std::optional<double> interval;      // --interval, seconds
  bool triggered = false;
  std::optional<double> reference;     // --reference, mm (study)
  std::optional<double> tolerance;     // --tolerance, mm (study)
  std::string writeLogFile;            // --write-log; empty: writes.jsonl in the data folder
  std::string referencesDir;           // --references; empty: references/ in the data folder
  std::string since;                   // --since (log): ISO date, UTC
  std::optional<long> baselineFrom;    // --baseline FROM:TO (spc), sample indexes from 0
  std::optional<long> baselineTo;
  std::string logCategories;           // --log-categories, checked
  bool help = false;
  bool version = false;
};

// Fills *options, or gives the reason the command line is wrong.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args,
                                            CliOptions* options);
std::string UsageText();

// The baud-rate index the link and the sensor use for a rate; -1 unknown.
int BaudIndexOf(int baud);

}  // namespace torix::cli
