#include "cli/cli_options.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "protocol/commands.h"
#include "recording/gauge_study.h"

namespace torix::cli {
namespace {

struct CommandShape {
  const char* name;
  size_t minArgs;
  size_t maxArgs;
};
constexpr CommandShape kCommands[] = {
    {"identify", 0, 0}, {"get", 1, 1},     {"send", 2, 2},  {"diff", 2, 2},
    {"measure", 0, 0},  {"video", 0, 0},   {"record", 1, 1}, {"hwinfo", 1, 1},
    {"teach", 0, 0},    {"reset", 0, 0},     {"study", 0, 0},
    {"reference", 1, 2}, {"check", 0, 0},   {"log", 0, 0},   {"spc", 1, 1},
};

const CommandShape* FindCommand(const std::string& name) {
  for (const CommandShape& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool ParseLong(const std::string& text, long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseSeconds(const std::string& text, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// HOST or HOST:PORT; the port 1 .. 65535.
bool ParseTcpTarget(const std::string& text, std::string* host, unsigned* port) {
  const size_t colon = text.rfind(':');
  *host = text.substr(0, colon);
  if (colon != std::string::npos) {
    long p = 0;
    if (!ParseLong(text.substr(colon + 1), &p) || p < 1 || p > 65535) return false;
    *port = static_cast<unsigned>(p);
  }
  return !host->empty();
}

// Millimetres are written like seconds: a plain decimal number.
bool ParseMillimetres(const std::string& text, double* value) { return ParseSeconds(text, value); }

bool IsSource(const std::string& word) { return word == "ram" || word == "eeprom"; }

// YYYY-MM-DD, optionally followed by THH:MM or THH:MM:SS: compared as text
// with the log's ISO times, which works only for this shape.
bool IsIsoDate(const std::string& text) {
  static constexpr const char* kShape = "dddd-dd-ddTdd:dd:dd";
  const size_t n = text.size();
  if (n != 10 && n != 16 && n != 19) return false;
  for (size_t i = 0; i < n; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// FROM:TO, whole sample indexes, FROM before TO.
bool ParseBaseline(const std::string& text, long* from, long* to) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ParseLong(text.substr(0, colon), from) && ParseLong(text.substr(colon + 1), to) &&
         *from >= 0 && *to > *from;
}

// Checks what only the command knows.
std::optional<std::string> CheckCommand(const CliOptions& o) {
  const auto& a = o.arguments;
  if ((o.command == "get" || o.command == "send") && !IsSource(a[0])) {
    return o.command + ": the target is ram or eeprom, not '" + a[0] + "'";
  }
  if (!o.outputFile.empty() && o.command != "get") return "-o belongs to get";
  if (o.yes && o.command != "send") return "--yes belongs to send";
  if (o.clamp && o.command != "send") return "--clamp belongs to send";
  if (o.strict && o.command != "send" && o.command != "diff" && o.command != "video") {
    return "--strict belongs to send, diff and video";
  }
  if (o.json && o.command != "identify" && o.command != "get" && o.command != "diff" &&
      o.command != "measure" && o.command != "study" && o.command != "check" &&
      o.command != "log" && o.command != "spc") {
    return "--json belongs to identify, get, diff, measure, study, check, log and spc";
  }
  if (o.command == "reference" &&
      (a[0] != "save" || (a.size() == 2 && !IsSource(a[1])))) {
    return "reference: save [ram|eeprom]";
  }
  if (!o.referencesDir.empty() && o.command != "reference" && o.command != "check") {
    return "--references belongs to reference and check";
  }
  if (!o.since.empty() && o.command != "log") return "--since belongs to log";
  if (o.baselineFrom && o.command != "spc") return "--baseline belongs to spc";
  if (o.command == "log" && !o.serialDevice.empty()) {
    long serial = 0;
    if (!ParseLong(o.serialDevice, &serial)) return "log: --serial takes a serial number";
  }
  const bool counted = o.command == "measure" || o.command == "record" || o.command == "study";
  if ((o.count || o.interval) && !counted) {
    return "--count and --interval belong to measure, record and study";
  }
  if ((o.reference || o.tolerance) && o.command != "study") {
    return "--reference and --tolerance belong to study";
  }
  if (o.triggered && o.command != "record") return "--triggered belongs to record";
  if (o.count && *o.count < 1) return "--count needs a whole number of at least 1";
  if (o.interval && *o.interval < 0.0) return "--interval needs seconds, 0 or more";
  if (o.command == "record") {
    if (o.triggered && o.interval) return "record: --triggered takes no --interval";
    if (!o.triggered && (!o.count || !o.interval)) {
      return "record: give --count N --interval S, or --triggered";
    }
    if (o.interval && (*o.interval < 0.1 || *o.interval > 3600.0)) {
      return "record: --interval lies between 0.1 and 3600 seconds";
    }
    if (o.count && *o.count > 32000) return "record: at most 32000 samples";
  }
  if (o.command == "study") {
    if (!o.reference || !o.tolerance) return "study: give --reference MM and --tolerance MM";
    const long count = o.count.value_or(kDefaultStudyCount);
    if (auto refused = GaugeStudyRefusal(static_cast<size_t>(count), *o.tolerance)) {
      return "study: " + *refused;
    }
  }
  return std::nullopt;
}

}  // namespace

int BaudIndexOf(int baud) {
  for (int index = 0; index <= 4; ++index) {
    if (cmd::BaudRate(index) == baud) return index;
  }
  return -1;
}

std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args,
                                            CliOptions* options) {
  CliOptions o;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--tcp") {
      if (!value(&v) || !ParseTcpTarget(v, &o.tcpHost, &o.tcpPort)) {
        return "--tcp needs HOST or HOST:PORT";
      }
    } else if (arg == "--serial") {
      if (!value(&o.serialDevice) || o.serialDevice.empty()) return "--serial needs a DEVICE";
    } else if (arg == "--baud") {
      long baud = 0;
      if (!value(&v) || !ParseLong(v, &baud) || BaudIndexOf(static_cast<int>(baud)) < 0) {
        return "--baud is one of 9600, 19200, 38400, 57600, 115200";
      }
      o.baud = static_cast<int>(baud);
    } else if (arg == "-o" || arg == "--output") {
      if (!value(&o.outputFile) || o.outputFile.empty()) return "-o needs a FILE";
    } else if (arg == "--log-link") {
      if (!value(&o.linkLogFile) || o.linkLogFile.empty()) return "--log-link needs a FILE";
    } else if (arg == "--write-log") {
      if (!value(&o.writeLogFile) || o.writeLogFile.empty()) return "--write-log needs a FILE";
    } else if (arg == "--references") {
      if (!value(&o.referencesDir) || o.referencesDir.empty()) return "--references needs a DIR";
    } else if (arg == "--since") {
      if (!value(&o.since) || !IsIsoDate(o.since)) return "--since needs YYYY-MM-DD[THH:MM[:SS]]";
    } else if (arg == "--baseline") {
      long from = 0;
      long to = 0;
      if (!value(&v) || !ParseBaseline(v, &from, &to)) {
        return "--baseline needs FROM:TO, sample indexes with FROM before TO";
      }
      o.baselineFrom = from;
      o.baselineTo = to;
    } else if (arg == "--yes") {
      o.yes = true;
    } else if (arg == "--strict") {
      o.strict = true;
    } else if (arg == "--clamp") {
      o.clamp = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--count") {
      long count = 0;
      if (!value(&v) || !ParseLong(v, &count)) return "--count needs a whole number";
      o.count = count;
    } else if (arg == "--interval") {
      double seconds = 0.0;
      if (!value(&v) || !ParseSeconds(v, &seconds)) return "--interval needs seconds";
      o.interval = seconds;
    } else if (arg == "--triggered") {
      o.triggered = true;
    } else if (arg == "--reference" || arg == "--tolerance") {
      double mm = 0.0;
      if (!value(&v) || !ParseMillimetres(v, &mm)) return arg + " needs millimetres";
      (arg == "--reference" ? o.reference : o.tolerance) = mm;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else {
      words.push_back(arg);
    }
  }
  if (o.help) {
    *options = o;
    return std::nullopt;
  }
  if (!o.tcpHost.empty() && !o.serialDevice.empty()) return "--tcp and --serial exclude each other";
  if (o.baud && o.serialDevice.empty()) return "--baud belongs to --serial";
  if (words.empty()) return "no command given";
  o.command = words[0];
  o.arguments.assign(words.begin() + 1, words.end());
  const CommandShape* shape = FindCommand(o.command);
  if (shape == nullptr) return "unknown command '" + o.command + "'";
  if (o.arguments.size() < shape->minArgs || o.arguments.size() > shape->maxArgs) {
    return o.command + ": wrong number of arguments";
  }
  if (auto wrong = CheckCommand(o)) return wrong;
  *options = o;
  return std::nullopt;
}

std::string UsageText() {
  return "usage: torix-cli [CONNECTION] COMMAND [ARGUMENTS]\n"
         "\n"
         "CONNECTION (without one: the connection stored in LineView.ini)\n"
         "  --tcp HOST[:PORT]          TCP/IP, port 5000 unless given\n"
         "  --serial DEVICE [--baud N] RS-232; N is 9600, 19200, 38400, 57600 or 115200\n"
         "\n"
         "COMMANDS\n"
         "  identify                   firmware, hardware and calibration of the sensor\n"
         "  get ram|eeprom [-o FILE]   the parameter set as a parameter file\n"
         "  send ram|eeprom FILE [--yes] [--strict] [--clamp]\n"
         "                             write a parameter file; lists the changing fields,\n"
         "                             asks before an EEPROM write unless --yes\n"
         "  diff A B [--strict]        compare two of ram, eeprom or a parameter file\n"
         "  measure [--count N] [--interval S]\n"
         "                             measurement values as CSV (until Ctrl+C without --count)\n"
         "  video [--strict]           one intensity profile with its threshold as CSV;\n"
         "                             a short reply is warned about (--strict: exit 1)\n"
         "  record FILE --count N --interval S | record FILE --triggered [--count N]\n"
         "                             a record file as the window's recorder writes it\n"
         "                             (FILE - : to standard output)\n"
         "  hwinfo FILE                the hardware info file\n"
         "  teach                      teach the current position as setpoint\n"
         "  reset                      reset the outputs\n"
         "  study --reference MM --tolerance MM [--count N] [--interval S]\n"
         "                             type-1 gauge study of the part in front of the sensor:\n"
         "                             N measurements (50 unless given, at least 25), bias,\n"
         "                             sigma, Cg and Cgk against 1.33\n"
         "  reference save [ram|eeprom] store the sensor's set (EEPROM unless given) as its\n"
         "                             reference, <serial>.ini in the references folder\n"
         "  check                      compare the sensor's RAM and EEPROM with its reference:\n"
         "                             exit 0 both match, 3 either differs, 1 no reference\n"
         "  log [--serial N] [--since DATE]\n"
         "                             the write log as a table (no sensor needed)\n"
         "  spc RECORDFILE [--baseline FROM:TO]\n"
         "                             control limits of a record file and every rule\n"
         "                             violation (no sensor needed)\n"
         "\n"
         "  --json                     JSON for identify, get, diff, measure, study, check,\n"
         "                             log and spc\n"
         "  --write-log FILE           the write log (writes.jsonl in the data folder unless\n"
         "                             given): one JSON line for every write to the sensor\n"
         "  --references DIR           the references folder (references/ in the data folder\n"
         "                             unless given)\n"
         "  --log-link FILE            append every frame sent to and received from the\n"
         "                             sensor to FILE: time, direction, bytes in hex\n"
         "  --strict                   a value of a parameter file that send or diff\n"
         "                             skipped or changed (each one is warned about on\n"
         "                             stderr) stops the command: exit 2, nothing sent\n"
         "  --clamp                    send a value the window's control could not hold\n"
         "                             (outside its range, beyond the pixel line) as the\n"
         "                             window would, at its limit; without it such a file\n"
         "                             is refused: exit 2, nothing sent\n"
         "\n"
         "Exit codes: 0 done (also when the reader of the output stopped reading),\n"
         "1 link, sensor or file failure (also: check found no reference), 2 usage\n"
         "error, --strict warnings or values out of range (nothing sent), 3 diff found\n"
         "differences or check found the sensor changed, 4 the EEPROM write was\n"
         "declined (nothing sent).\n";
}

}  // namespace torix::cli
