/*
 * Turns the argument words of torix-cli into a CliOptions, or into one sentence saying why they
 * are refused; an empty optional means accepted. ParseCommandLine lets Qt split the words, passes
 * each option's value through its rule in ValueRules, then looks the command up in kCommands and
 * hands the whole to CheckCommand. Rules judge a value by itself, while CheckCommand judges which
 * options and values suit the command, and it relies on the argument count having been checked.
 * Everything is collected in a local object, so the caller's options change only on success.
 */
#include "cli/cli_options.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <QCommandLineParser>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "protocol/commands.h"
#include "recording/gauge_study.h"

namespace torix::cli {
namespace {

// Both bounds are inclusive and count the words after the command itself: "reference save" has
// one, "reference save ram" has two.
struct CommandShape {
  const char* name;
  size_t minArgs;
  size_t maxArgs;
};
// A command missing from this table is refused as unknown. The minimum counts also protect later
// code that indexes the arguments without looking at their number, such as a[0] in CheckCommand
// for get, send and reference, so lowering one means checking those places.
constexpr CommandShape kCommands[] = {
    {"identify", 0, 0}, {"get", 1, 1},     {"send", 2, 2},  {"diff", 2, 2},
    {"measure", 0, 0},  {"video", 0, 0},   {"record", 1, 1}, {"hwinfo", 1, 1},
    {"teach", 0, 0},    {"reset", 0, 0},     {"study", 0, 0},
    {"reference", 1, 2}, {"check", 0, 0},   {"log", 0, 0},   {"spc", 1, 1},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid and nobody frees it; null means there is no such command.
const CommandShape* FindCommand(const std::string& name) {
  for (const CommandShape& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// The whole text has to be a decimal number: "12x" stops at the x and is refused, and so is
// "0x10". Leading blanks and a sign are accepted because strtol takes them, so callers check the
// range themselves. *value is written even when the result is false.
bool ParseLong(const std::string& text, long* value) {
  // Without this test an empty text would pass as 0, since strtol would leave end on the
  // terminating zero.
  if (text.empty()) return false;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Works like ParseLong, with a finite result as an extra condition because strtod also reads "inf"
// and "nan". Negative numbers pass here; CheckCommand refuses them for --interval.
bool ParseSeconds(const std::string& text, double* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// HOST or HOST:PORT; the port 1 .. 65535.
bool ParseTcpTarget(const std::string& text, std::string* host, unsigned* port) {
  // Without a colon, rfind gives npos and substr takes the whole text as host, leaving *port at
  // the value the caller put there, which is 5000 from CliOptions. "gauge:6000" gives host "gauge"
  // and port 6000, while "gauge:" is refused for its empty port and ":6000" for its empty host.
  const size_t colon = text.rfind(':');
  *host = text.substr(0, colon);
  if (colon != std::string::npos) {
    long p = 0;
    // The range is tested while the number is still a signed long, so a negative port cannot turn
    // into a large unsigned one.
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
  // Each d stands for a digit and every other character for itself. One shape serves the three
  // lengths because the shorter forms are its beginnings: 10 characters end after the day, 16
  // after the minutes, 19 after the seconds.
  static constexpr const char* kShape = "dddd-dd-ddTdd:dd:dd";
  const size_t n = text.size();
  // This also bounds the loop: the shape has 19 characters, so a longer text would read past its
  // end.
  if (n != 10 && n != 16 && n != 19) return false;
  for (size_t i = 0; i < n; ++i) {
    // isdigit is defined only for unsigned char values and EOF; the cast keeps bytes above 0x7F
    // from arriving as negative numbers.
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// FROM:TO, whole sample indexes, FROM before TO.
bool ParseBaseline(const std::string& text, long* from, long* to) {
  // The first colon splits the text, so "0:25" gives 0 and 25, while "0:25:50" is refused because
  // "25:50" is no whole number. Both outputs may already be written when the range test fails, so
  // callers use them only after true.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ParseLong(text.substr(0, colon), from) && ParseLong(text.substr(colon + 1), to) &&
         *from >= 0 && *to > *from;
}

// Checks what only the command knows.
std::optional<std::string> CheckCommand(const CliOptions& o) {
  // The elements are indexed below without a size test, which holds only because ParseCommandLine
  // has already compared their number with the command's CommandShape.
  const auto& a = o.arguments;
  // diff is left out on purpose of this test: ReadSource takes any word other than ram and eeprom
  // as the path of a parameter file.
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
  // The size is tested before a[1] is read, as the second word is optional.
  if (o.command == "reference" &&
      (a[0] != "save" || (a.size() == 2 && !IsSource(a[1])))) {
    return "reference: save [ram|eeprom]";
  }
  if (!o.referencesDir.empty() && o.command != "reference" && o.command != "check") {
    return "--references belongs to reference and check";
  }
  if (!o.since.empty() && o.command != "log") return "--since belongs to log";
  // Testing one end is enough, because the baseline rule sets both ends or neither.
  if (o.baselineFrom && o.command != "spc") return "--baseline belongs to spc";
  // For log, --serial names a sensor's serial number instead of a device. The rule for the option
  // cannot know the command, so the number is checked here.
  if (o.command == "log" && !o.serialDevice.empty()) {
    long serial = 0;
    if (!ParseLong(o.serialDevice, &serial)) return "log: --serial takes a serial number";
  }
  const bool counted = o.command == "measure" || o.command == "record" || o.command == "study";
  // These tests ask whether an option was given, not what it holds, so even --count 0 is reported
  // as misplaced with a command that takes no count.
  if ((o.count || o.interval) && !counted) {
    return "--count and --interval belong to measure, record and study";
  }
  if ((o.reference || o.tolerance) && o.command != "study") {
    return "--reference and --tolerance belong to study";
  }
  if (o.triggered && o.command != "record") return "--triggered belongs to record";
  // From here on a given count is at least 1, which the conversion to size_t for the study depends
  // on: a negative count would become a huge one.
  if (o.count && *o.count < 1) return "--count needs a whole number of at least 1";
  if (o.interval && *o.interval < 0.0) return "--interval needs seconds, 0 or more";
  // A recording is either triggered, with an optional count and no interval, or timed, with both.
  // The limits below are narrower than the general ones: --interval 0.05 passes the test for 0 or
  // more and is refused here. The cap of 32000 samples applies to both kinds when a count is
  // given.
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
    // Both values must be present before *o.tolerance is read below.
    if (!o.reference || !o.tolerance) return "study: give --reference MM and --tolerance MM";
    // The default is filled in for this check only; o.count stays empty when --count was not
    // given.
    const long count = o.count.value_or(kDefaultStudyCount);
    if (auto refused = GaugeStudyRefusal(static_cast<size_t>(count), *o.tolerance)) {
      return "study: " + *refused;
    }
  }
  return std::nullopt;
}

// What each option with a value does with it, or why the value is wrong.
using ValueRule = std::function<std::optional<std::string>(const std::string&, CliOptions&)>;

// Turns a test result into the form a ValueRule returns: nothing for a good value, the message for
// a bad one.
std::optional<std::string> Needs(bool good, const char* message) {
  return good ? std::nullopt : std::optional<std::string>(message);
}

// The keys are the long option names, and ParseCommandLine registers its options from this same
// map, so a new option with a value is added here once. If it suits only some commands,
// CheckCommand needs a test as well. The map is built on the first call and lives until the
// program ends, so the reference stays valid.
const std::map<QString, ValueRule>& ValueRules() {
  static const std::map<QString, ValueRule> rules = {
      {"tcp", [](const std::string& v, CliOptions& o) {
         return Needs(ParseTcpTarget(v, &o.tcpHost, &o.tcpPort), "--tcp needs HOST or HOST:PORT");
       }},
      {"serial", [](const std::string& v, CliOptions& o) {
         // Storing before testing does no harm, since a refusal discards the whole local
         // CliOptions.
         o.serialDevice = v;
         return Needs(!v.empty(), "--serial needs a DEVICE");
       }},
      {"baud", [](const std::string& v, CliOptions& o) {
         long baud = 0;
         // ParseLong comes first, so BaudIndexOf sees a number only when the text was one. A rate
         // outside its table, such as 14400, gives -1 and is refused.
         const bool known = ParseLong(v, &baud) && BaudIndexOf(static_cast<int>(baud)) >= 0;
         if (known) o.baud = static_cast<int>(baud);
         return Needs(known, "--baud is one of 9600, 19200, 38400, 57600, 115200");
       }},
      {"output", [](const std::string& v, CliOptions& o) {
         o.outputFile = v;
         return Needs(!v.empty(), "-o needs a FILE");
       }},
      {"log-link", [](const std::string& v, CliOptions& o) {
         o.linkLogFile = v;
         return Needs(!v.empty(), "--log-link needs a FILE");
       }},
      {"write-log", [](const std::string& v, CliOptions& o) {
         o.writeLogFile = v;
         return Needs(!v.empty(), "--write-log needs a FILE");
       }},
      {"references", [](const std::string& v, CliOptions& o) {
         o.referencesDir = v;
         return Needs(!v.empty(), "--references needs a DIR");
       }},
      {"since", [](const std::string& v, CliOptions& o) {
         o.since = v;
         return Needs(IsIsoDate(v), "--since needs YYYY-MM-DD[THH:MM[:SS]]");
       }},
      {"baseline", [](const std::string& v, CliOptions& o) {
         long from = 0;
         long to = 0;
         if (!ParseBaseline(v, &from, &to)) {
           // The return type is written out because a lambda without a declared one must deduce
           // the same type from each of its returns.
           return std::optional<std::string>("--baseline needs FROM:TO, sample indexes with FROM before TO");
         }
         o.baselineFrom = from;
         o.baselineTo = to;
         return std::optional<std::string>();
       }},
      {"count", [](const std::string& v, CliOptions& o) {
         long count = 0;
         // Only the form is judged here: "0" is stored and then refused by CheckCommand, which
         // knows whether the command takes a count at all.
         if (!ParseLong(v, &count)) return std::optional<std::string>("--count needs a whole number");
         o.count = count;
         return std::optional<std::string>();
       }},
      {"interval", [](const std::string& v, CliOptions& o) {
         double seconds = 0.0;
         if (!ParseSeconds(v, &seconds)) return std::optional<std::string>("--interval needs seconds");
         o.interval = seconds;
         return std::optional<std::string>();
       }},
      {"reference", [](const std::string& v, CliOptions& o) {
         double mm = 0.0;
         if (!ParseMillimetres(v, &mm)) return std::optional<std::string>("--reference needs millimetres");
         o.reference = mm;
         return std::optional<std::string>();
       }},
      {"tolerance", [](const std::string& v, CliOptions& o) {
         double mm = 0.0;
         if (!ParseMillimetres(v, &mm)) return std::optional<std::string>("--tolerance needs millimetres");
         o.tolerance = mm;
         return std::optional<std::string>();
       }},
      {"log-categories", [](const std::string& v, CliOptions& o) {
         // The call is made for its verdict alone; the rules it fills in are dropped and the
         // option's original text is kept.
         QString rules;
         o.logCategories = v;
         return LogCategoryRules(QString::fromStdString(v), &rules);
       }},
  };
  return rules;
}

}  // namespace

int BaudIndexOf(int baud) {
  // Searches the indexes 0 to 4 for the rate, so the table behind cmd::BaudRate stays the single
  // source for both directions.
  for (int index = 0; index <= 4; ++index) {
    if (cmd::BaudRate(index) == baud) return index;
  }
  return -1;
}

std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args,
                                            CliOptions* options) {
  CliOptions o;
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "usage");
  const QCommandLineOption yes("yes", "no question");
  const QCommandLineOption strict("strict", "warnings stop");
  const QCommandLineOption clamp("clamp", "to the limit");
  const QCommandLineOption json("json", "JSON");
  const QCommandLineOption triggered("triggered", "by the sensor");
  parser.addOptions({help, yes, strict, clamp, json, triggered});
  const ProgramOptions common;
  parser.addOption(common.version);
  for (const auto& [name, rule] : ValueRules()) {
    // This option comes from ProgramOptions and is added after the loop; adding it here too would
    // declare the same name twice. Its entry in ValueRules is still used to check the value.
    if (name == common.logCategories.names().first()) continue;
    // The third argument, the value name, is what tells Qt that the option takes a value; without
    // it the option would be a plain switch. Only output gets a short form, -o.
    parser.addOption(name == "output" ? QCommandLineOption({"o", "output"}, "file", "FILE")
                                      : QCommandLineOption(name, name, "VALUE"));
  }
  parser.addOption(common.logCategories);
  // QCommandLineParser takes the first element as the program's name and skips it, so a name is
  // put in front of the real arguments.
  const QStringList arguments = ArgumentList("torix-cli", args);
  // parse() reports failure through its result, whereas process() would end the program. The
  // result is looked at only after unknown options and bad values, whose messages are more precise
  // than Qt's general text.
  const bool parsed = parser.parse(arguments);
  if (auto unknown = FirstUnknownOption(parser, arguments)) return "unknown option '" + *unknown + "'";
  const auto wrong = TakeValuesInOrder(parser, [&o](const QString& name, const std::optional<std::string>& value) {
    // The rules are keyed by long names, so the short form o has to be translated before the
    // lookup.
    const auto rule = ValueRules().find(name == "o" ? QStringLiteral("output") : name);
    // A value missing at the end is refused as an empty one.
    return rule == ValueRules().end() ? std::nullopt : rule->second(value.value_or(""), o);
  });
  if (wrong) return wrong;
  if (!parsed) return ArgumentBytes(parser.errorText());
  o.help = parser.isSet(help);
  o.version = parser.isSet(common.version);
  o.yes = parser.isSet(yes);
  o.strict = parser.isSet(strict);
  o.clamp = parser.isSet(clamp);
  o.json = parser.isSet(json);
  o.triggered = parser.isSet(triggered);
  const QStringList positional = parser.positionalArguments();
  std::vector<std::string> words;
  for (const QString& word : positional) words.push_back(ArgumentBytes(word));
  // Help and version are accepted before any command is required, so --help works alone. The
  // command and arguments stay empty in that case, so a caller has to look at these two flags
  // first. A bad option value has already been refused by then.
  if (o.help || o.version) {
    *options = o;
    return std::nullopt;
  }
  // These two tests concern pairs of options, so they wait until all values are taken; the order
  // in which the options were typed does not matter.
  if (!o.tcpHost.empty() && !o.serialDevice.empty()) return "--tcp and --serial exclude each other";
  if (o.baud && o.serialDevice.empty()) return "--baud belongs to --serial";
  if (words.empty()) return "no command given";
  o.command = words[0];
  // begin() + 1 is valid because an empty list was refused above.
  o.arguments.assign(words.begin() + 1, words.end());
  const CommandShape* shape = FindCommand(o.command);
  if (shape == nullptr) return "unknown command '" + o.command + "'";
  // This has to come before CheckCommand, which indexes the arguments. For example, "get" alone
  // has 0 words where 1 is needed and ends here.
  if (o.arguments.size() < shape->minArgs || o.arguments.size() > shape->maxArgs) {
    return o.command + ": wrong number of arguments";
  }
  if (auto wrong = CheckCommand(o)) return wrong;
  *options = o;
  return std::nullopt;
}

// Returns the text without printing it. Its numbers are written by hand, so a change to
// kDefaultTcpPort, kDefaultStudyCount, the baud rates, the exit codes or the option lists in
// CheckCommand has to be repeated here.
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
         "  --log-categories LIST      switch these logging categories on (debug and up),\n"
         "                             comma-separated, * at a start or an end:\n"
         "                             torix.link,torix.gateway.*\n"
         "  --version                  show the program's name and version\n"
         "\n"
         "Exit codes: 0 done (also when the reader of the output stopped reading),\n"
         "1 link, sensor or file failure (also: check found no reference), 2 usage\n"
         "error, --strict warnings or values out of range (nothing sent), 3 diff found\n"
         "differences or check found the sensor changed, 4 the EEPROM write was\n"
         "declined (nothing sent).\n";
}

}  // namespace torix::cli
